#pragma once
// Removing graph nodes with everything that hangs on them, inside the caller's transaction:
// the edges that touch them, their rows and full-text rows, their own and their summaries'
// evidence, and their vectors.

#include <cstdint>
#include <string>
#include <vector>

#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::NodeRemoval {

/// Deletes the nodes and what hangs on them; returns the number of edges removed with them
/// (0 without a statement for an empty list). Alias rows and memory subject rows go with the
/// node rows by the schema's cascades.
int64_t deleteNodes(const std::vector<std::string>& ids, Database& db);

/// Deletes every model's vector of the given nodes.
void deleteNodeEmbeddings(const std::vector<std::string>& ids, Database& db);

/// Merges the node index into one segment, so entries of deleted rows leave the file.
void optimizeNodeIndex(Database& db);

}  // namespace daxel::NodeRemoval
