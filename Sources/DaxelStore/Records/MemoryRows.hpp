#pragma once
// Reading memory statements: one row of `memories` with its subjects and evidence. Every
// function runs inside the caller's access and opens nothing.

#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::MemoryRows {

/// The columns every statement that reads whole memories selects.
inline constexpr std::string_view columnList =
    "id, layer, kind, statement, confidence, status, superseded_by, occurred_at, is_user_edited, provenance_json, "
    "created_at, updated_at";

/// One row without its subjects and evidence.
Memory decode(const Row& row);
/// Runs a statement that selects the column list and returns its memories in row order, each
/// with its subjects in position order and its evidence.
std::vector<Memory> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db);

}  // namespace daxel::MemoryRows
