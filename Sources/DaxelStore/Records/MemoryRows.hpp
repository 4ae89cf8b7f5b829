#pragma once
// Rows of the memory tables: `memories`, their ordered subjects in `memory_subjects`, their
// evidence references and their earlier states in `memory_revisions`. Every function runs
// inside the caller's access and opens nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Records/MemoryRevision.hpp"

namespace daxel::MemoryRows {

/// The twelve columns every statement that reads whole memories selects (`seq` is not read).
inline constexpr std::string_view columnList =
    "id, layer, kind, statement, confidence, status, superseded_by, occurred_at, is_user_edited,\n"
    "provenance_json, created_at, updated_at";

/// The column list qualified with a table alias: "m.id, m.layer, ..., m.updated_at".
std::string columns(std::string_view alias);

/// Runs a statement that selects the column list and returns its memories in row order, with
/// subjects and evidence.
std::vector<Memory> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db);
/// The memories of the given ids in the order asked, each once, missing ones left out.
std::vector<Memory> fetch(const std::vector<std::string>& ids, Database& db);
std::optional<Memory> fetchOne(const std::string& id, Database& db);

/// Inserts a new row with its subjects (those whose node exists, each once) and evidence.
void insert(const Memory& memory, Database& db);
/// Rewrites every column of the stored row, timestamps included, and its children.
void update(const Memory& memory, Database& db);

/// Appends one revision holding the given state at `at`.
void recordRevision(const Memory& memory, Date at, Database& db);
/// Appends one revision copied from the stored row as it stands, without decoding it (for a
/// row whose values this build cannot read).
void recordRevisionOfStoredRow(const std::string& id, Date at, Database& db);
/// The revisions of one memory, oldest first.
std::vector<MemoryRevision> revisions(const std::string& id, Database& db);

}  // namespace daxel::MemoryRows
