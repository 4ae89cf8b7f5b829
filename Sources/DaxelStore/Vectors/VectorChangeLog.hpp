#pragma once
// The record of which embedding rows a write touched: TEMP triggers on the writer connection
// that log keys, drained inside the same transaction into the rows' committed state.

#include <string_view>
#include <vector>

#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Vectors/VectorMatrix.hpp"

namespace daxel::VectorChangeLog {

/// Creates the TEMP table and its three triggers on the connection when missing.
inline constexpr std::string_view script =
    "CREATE TEMP TABLE IF NOT EXISTS vector_changes (\n"
    "  target_type TEXT NOT NULL, target_id TEXT NOT NULL, model_id TEXT NOT NULL\n"
    ");\n"
    "CREATE TEMP TRIGGER IF NOT EXISTS vector_changes_insert AFTER INSERT ON embeddings BEGIN\n"
    "  INSERT INTO vector_changes VALUES (new.target_type, new.target_id, new.model_id);\n"
    "END;\n"
    "CREATE TEMP TRIGGER IF NOT EXISTS vector_changes_update AFTER UPDATE ON embeddings BEGIN\n"
    "  INSERT INTO vector_changes VALUES (old.target_type, old.target_id, old.model_id);\n"
    "  INSERT INTO vector_changes VALUES (new.target_type, new.target_id, new.model_id);\n"
    "END;\n"
    "CREATE TEMP TRIGGER IF NOT EXISTS vector_changes_delete AFTER DELETE ON embeddings BEGIN\n"
    "  INSERT INTO vector_changes VALUES (old.target_type, old.target_id, old.model_id);\n"
    "END;";

/// Empties the log; with `resolve`, first reads each logged key's current row into a change
/// (no vector when the row is gone or undecodable). Nothing when the log does not exist.
std::vector<VectorChange> drain(Database& db, bool resolve);

}  // namespace daxel::VectorChangeLog
