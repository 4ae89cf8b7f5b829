#pragma once
// Deleting captured evidence and settling everything derived from it, inside the caller's write
// transaction: memories, edges and nodes left without evidence go unless the user owns them,
// node summaries built on it are cleared, style examples quoting it are dropped, ledger
// previews are replaced, chat messages citing it are rewritten, and the full-text indexes are
// recorded as owing the purge that drops the deleted words from the file (the store runs it
// after the commit).

#include <string>
#include <vector>

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::SourceDeletion {

/// Deletes the source records of `sourceIDs` (repeats ignored) and runs the cascade; `at` dates
/// the revisions of memories made active again. A list without identifiers touches nothing.
DeletionReport remove(const std::vector<std::string>& sourceIDs, Date at, Database& db);

}  // namespace daxel::SourceDeletion
