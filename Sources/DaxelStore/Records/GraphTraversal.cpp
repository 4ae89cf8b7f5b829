#include "DaxelStore/Records/GraphTraversal.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/NodeRows.hpp"

namespace daxel::GraphTraversal {

namespace {

/// Frontiers and id sets are bound in slices of this size (three times per neighbour query).
constexpr std::ptrdiff_t sliceSize = 300;

std::string kindCondition(const std::optional<std::vector<std::string>>& kinds) {
    if (!kinds) return {};
    return " AND kind IN (" + placeholders(kinds->size()) + ")";
}

void appendKinds(StatementArguments& args, const std::optional<std::vector<std::string>>& kinds) {
    if (kinds)
        for (const auto& k : *kinds) args.emplace_back(k);
}

struct Candidate {
    std::string id;
    double confidence;
    std::string updatedAt;  // the stored date text, which sorts in time order
};

}  // namespace

std::vector<std::string> neighbors(const std::vector<std::string>& frontier,
                                   const std::optional<std::vector<std::string>>& kinds, Database& db) {
    std::vector<Candidate> candidates;
    for (auto slice : chunked(frontier, sliceSize)) {
        const std::string list = placeholders(slice.size());
        StatementArguments args = argumentsOf(slice, argumentsOf(slice, argumentsOf(slice)));
        appendKinds(args, kinds);
        db.forEachRow("SELECT CASE WHEN from_node_id IN (" + list +
                          ") THEN to_node_id ELSE from_node_id END AS neighbor,\n"
                          "       confidence, updated_at\n"
                          "FROM edges\n"
                          "WHERE (from_node_id IN (" + list + ") OR to_node_id IN (" + list + "))" +
                          kindCondition(kinds),
                      args, [&](const Row& row) {
                          candidates.push_back(Candidate{row.text(0), row.real(1), row.text(2)});
                      });
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.confidence != b.confidence) return a.confidence > b.confidence;
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        return a.id < b.id;
    });
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (auto& c : candidates)
        if (seen.insert(c.id).second) out.push_back(std::move(c.id));
    return out;
}

std::vector<Edge> edgesAmong(const std::set<std::string>& ids, const std::optional<std::vector<std::string>>& kinds,
                             Database& db) {
    if (ids.size() < 2) return {};
    const std::vector<std::string> sorted(ids.begin(), ids.end());
    std::vector<Edge> out;
    std::unordered_set<std::string> kept;
    for (auto slice : chunked(sorted, sliceSize)) {
        StatementArguments args = argumentsOf(slice);
        appendKinds(args, kinds);
        for (auto& edge : EdgeRows::fetchAll("SELECT " + std::string(EdgeRows::columnList) +
                                                 " FROM edges WHERE from_node_id IN (" + placeholders(slice.size()) +
                                                 ")" + kindCondition(kinds) + " ORDER BY confidence DESC, id",
                                             args, db)) {
            if (!ids.contains(edge.to.rawValue) || !kept.insert(edge.id.rawValue).second) continue;
            out.push_back(std::move(edge));
        }
    }
    return out;
}

GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& seeds, int64_t maxDepth, int64_t maxNodes,
                               const std::optional<std::set<EdgeKind>>& edgeKinds, Database& db) {
    const int64_t depth = std::clamp<int64_t>(maxDepth, 0, maximumDepth);
    const size_t budget = static_cast<size_t>(std::clamp<int64_t>(maxNodes, 0, maximumNodes));

    std::optional<std::vector<std::string>> kinds;
    if (edgeKinds) {
        kinds.emplace();
        for (const auto& k : *edgeKinds) kinds->push_back(k.rawValue());
        std::sort(kinds->begin(), kinds->end());
        // An empty set with room to walk means "no kind restriction" among the seeds alone.
        if (kinds->empty() && depth > 0) return neighborhood(seeds, 0, maxNodes, std::nullopt, db);
    }

    std::vector<std::string> seedIDs;
    seedIDs.reserve(seeds.size());
    for (const auto& s : seeds) seedIDs.push_back(s.rawValue);

    std::unordered_map<std::string, int64_t> depthOf;
    std::vector<std::string> reached;
    bool truncated = false;
    for (const auto& node : NodeRows::fetch(seedIDs, db)) {
        if (reached.size() >= budget) {
            truncated = true;
            break;
        }
        depthOf.emplace(node.id.rawValue, 0);
        reached.push_back(node.id.rawValue);
    }

    if (!truncated && !reached.empty() && depth >= 1) {
        std::vector<std::string> frontier = reached;
        for (int64_t level = 1;; ++level) {
            std::vector<std::string> next;
            for (auto& id : neighbors(frontier, kinds, db)) {
                if (depthOf.contains(id)) continue;
                if (reached.size() >= budget) {
                    truncated = true;
                    break;
                }
                depthOf.emplace(id, level);
                reached.push_back(id);
                next.push_back(std::move(id));
            }
            if (truncated || next.empty() || level >= depth) break;
            frontier = std::move(next);
        }
    }

    GraphNeighborhood out;
    out.nodes = NodeRows::fetch(reached, db);
    out.edges = edgesAmong(std::set<std::string>(reached.begin(), reached.end()), kinds, db);
    for (const auto& [id, d] : depthOf) out.depthByNode.emplace(TypedID<Node>(id), d);
    out.truncated = truncated;
    return out;
}

}  // namespace daxel::GraphTraversal
