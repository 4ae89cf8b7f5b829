#pragma once
// Rows of the memory graph: nodes with their aliases, evidence and full-text row, and edges
// with their evidence. Every function runs inside the caller's access and opens nothing.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

namespace NameNormalizer {
/// Case- and diacritic-folded, lower-cased, white space collapsed to single spaces and trimmed:
/// "  Café   du Monde " gives "cafe du monde".
std::string normalize(std::string_view text);
}  // namespace NameNormalizer

namespace NodeRows {

/// The columns every statement that reads whole nodes selects (`normalized_name` is not read).
inline constexpr std::string_view columnList =
    "id, kind, name, summary, attributes_json, layer, confidence, is_user_verified, provenance_json, created_at, "
    "updated_at";

std::string columns(std::string_view alias);

std::optional<Node> fetchOne(const std::string& id, Database& db);
/// The nodes of the given ids in the order asked, each once, missing ones left out; slices of 500.
std::vector<Node> fetch(const std::vector<std::string>& ids, Database& db);
/// Runs a statement that selects the node column list and returns its nodes in row order,
/// with aliases and evidence.
std::vector<Node> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db);
/// One row without its aliases and evidence.
Node decode(const Row& row);
/// Attaches the aliases and the evidence of every node, loaded in bulk.
std::vector<Node> hydrate(std::vector<Node> nodes, Database& db);
/// Node id to its alias texts, in stored order; nodes without aliases have no entry.
std::map<std::string, std::vector<std::string>> loadAliases(const std::vector<std::string>& ids, Database& db);

/// The full upsert: row (keeping the first `created_at`), aliases, evidence and full-text row.
void write(const Node& node, Database& db);
/// Stores the trimmed aliases whose normalised text is new and differs from the name's.
void replaceAliases(const std::vector<std::string>& aliases, const std::string& nodeID, const std::string& name,
                    Database& db);
/// Rebuilds the node's `nodes_fts` row from its stored row and aliases.
void rewriteFTS(const std::string& nodeID, Database& db);
/// The same for several nodes, in ascending id order, 500 a statement.
void rewriteFTS(const std::vector<std::string>& nodeIDs, Database& db);

/// "Name (Alias, Alias): Summary", the text a node is embedded by.
std::string embeddingText(const std::string& name, const std::vector<std::string>& aliases,
                          const std::optional<std::string>& summary);

}  // namespace NodeRows

namespace EdgeRows {

inline constexpr std::string_view columnList =
    "id, kind, from_node_id, to_node_id, layer, confidence, valid_from, valid_to, provenance_json, created_at, "
    "updated_at";

std::optional<Edge> fetchOne(const std::string& id, Database& db);
/// Runs a statement that selects the edge column list; edges in row order with their evidence.
std::vector<Edge> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db);
/// The distinct ids of every edge from or to any of the nodes (slices of 400, bound twice).
std::vector<std::string> ids(const std::vector<std::string>& touching, Database& db);
/// Deletes the edges and their evidence.
void remove(const std::vector<std::string>& ids, Database& db);
/// Inserts the row (no conflict clause) and writes its evidence.
void insert(const Edge& edge, Database& db);
/// Rewrites every column of the row with the edge's id; evidence untouched.
void update(const Edge& edge, Database& db);
/// The eleven values of the row, in column order.
StatementArguments rowArguments(const Edge& edge);

}  // namespace EdgeRows
}  // namespace daxel
