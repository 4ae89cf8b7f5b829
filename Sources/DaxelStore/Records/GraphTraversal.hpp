#pragma once
// The graph around a few nodes: a breadth-first walk from seed nodes, bounded by hops and by a
// node budget, that prefers strong and recent edges when the budget runs out. Runs inside the
// caller's read and opens nothing.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::GraphTraversal {

/// The walk never goes deeper than this many hops, whatever the caller asks.
inline constexpr int64_t maximumDepth = 6;
/// The walk never reaches more than this many nodes, whatever the caller asks.
inline constexpr int64_t maximumNodes = 5000;

/// The seeds that exist (first mention kept), then the nodes reached level by level; the edges
/// among them that pass the kind filter; each node's depth; and whether the budget cut the walk.
GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& seeds, int64_t maxDepth, int64_t maxNodes,
                               const std::optional<std::set<EdgeKind>>& edgeKinds, Database& db);

/// The distinct nodes adjacent to the frontier, ranked by their strongest edge: higher
/// confidence, then the more recent update, then the smaller id.
std::vector<std::string> neighbors(const std::vector<std::string>& frontier,
                                   const std::optional<std::vector<std::string>>& kinds, Database& db);

/// The edges whose both ends are in `ids`, each once.
std::vector<Edge> edgesAmong(const std::set<std::string>& ids, const std::optional<std::vector<std::string>>& kinds,
                             Database& db);

}  // namespace daxel::GraphTraversal
