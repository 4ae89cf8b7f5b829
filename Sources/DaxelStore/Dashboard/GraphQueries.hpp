#pragma once
// The part of the memory graph the graph explorer shows: the best-connected nodes, or the
// neighbourhood of a focus, with each node's degree and memory count and the edges among them.
// Every function runs inside the caller's read access.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::GraphQueries {

/// Which nodes qualify besides the focus.
struct NodeFilter {
    std::optional<std::vector<std::string>> kinds;  ///< raw values, ascending
    std::optional<DateInterval> window;            ///< updated within, both ends included
    double minimumConfidence = 0;

    static NodeFilter of(const GraphQuery& query);
    bool isEmpty() const;
    /// The conditions on the alias's columns and their arguments, in order.
    std::pair<std::vector<std::string>, StatementArguments> clauses(const std::string& alias) const;
};

/// The edge kinds of the query as raw values, ascending; none when the query allows every kind.
std::optional<std::vector<std::string>> edgeKindList(const GraphQuery& query);

GraphSnapshot snapshot(const GraphQuery& query, Database& db);
/// The summary columns (node columns, then `degree` and `memory_count`) and their arguments.
std::pair<std::string, StatementArguments> summaryColumns(const std::optional<std::vector<std::string>>& edgeKinds);
/// The summaries of the given nodes that pass the filter (the node `keep` always passes), in
/// chunks of 300 ids in the given order; nodes of an unknown kind are left out.
std::vector<GraphNodeSummary> summaries(const std::vector<std::string>& ids, const NodeFilter& filter,
                                        const std::string& keep,
                                        const std::optional<std::vector<std::string>>& edgeKinds, Database& db);
/// The best-ranked nodes that pass the filter, at most `limit` rows.
std::vector<GraphNodeSummary> mostConnected(int64_t limit, const NodeFilter& filter,
                                            const std::optional<std::vector<std::string>>& edgeKinds, Database& db);
/// Node order: degree descending, user-verified first, newer first, then identifier.
bool rank(const GraphNodeSummary& a, const GraphNodeSummary& b);
/// Every edge of an allowed kind between two of the nodes, grouped by source chunks of 300.
std::vector<GraphEdgeSummary> edgesAmong(const std::set<std::string>& ids,
                                         const std::optional<std::vector<std::string>>& kinds, Database& db);

/// What a breadth-first walk from seed nodes reached: each node's level, and whether the
/// budget stopped it.
struct Walk {
    std::vector<std::string> nodes;  ///< in the order they were reached
    std::map<std::string, int64_t> depthByNode;
    bool truncated = false;
};
/// Seeds that exist enter at level 0; each further level adds the nodes joined to the previous
/// one by an allowed edge in either direction, strongest edge first (confidence, then the
/// newer edge, then the neighbour's id), until `maxNodes` nodes are collected. Depth is used
/// clamped to 0...6 and the budget to 0...5000; an empty edge-kind list reaches only the seeds.
Walk neighborhood(const std::vector<std::string>& seeds, int64_t maxDepth, int64_t maxNodes,
                  const std::optional<std::vector<std::string>>& edgeKinds, Database& db);

}  // namespace daxel::GraphQueries
