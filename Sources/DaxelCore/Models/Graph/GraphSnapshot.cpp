#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace daxel {

namespace {

constexpr int64_t kMostNodes = 5000;
constexpr int64_t kMostDepth = 3;

/// Best first: most relations, user-verified, latest update, then identifier.
bool ranksBefore(const GraphNodeSummary& a, const GraphNodeSummary& b) {
    if (a.degree != b.degree) return a.degree > b.degree;
    if (a.isUserVerified != b.isUserVerified) return a.isUserVerified;
    if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
    return a.id < b.id;
}

struct EntityFilter {
    const GraphQuery& query;
    bool filtersConfidence() const {
        return std::isfinite(query.minimumConfidence) && query.minimumConfidence > 0;
    }
    bool isEmpty() const { return !query.kinds && !query.updatedWithin && !filtersConfidence(); }
    bool passes(const GraphNodeSummary& n) const {
        if (query.kinds && !query.kinds->contains(n.kind)) return false;
        if (query.updatedWithin && !query.updatedWithin->contains(n.updatedAt)) return false;
        if (filtersConfidence() && !(n.confidence >= query.minimumConfidence)) return false;
        return true;
    }
};

}  // namespace

ScreenRect boundsOf(const std::map<TypedID<Node>, GraphPoint>& positions) {
    if (positions.empty()) return ScreenRect{};
    double minX = positions.begin()->second.x, maxX = minX;
    double minY = positions.begin()->second.y, maxY = minY;
    for (const auto& [id, p] : positions) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return ScreenRect{minX, minY, maxX - minX, maxY - minY};
}

GraphSnapshot makeGraphSnapshot(const GraphQuery& query, const std::vector<GraphNodeSummary>& entities,
                                const std::vector<GraphEdgeSummary>& relations) {
    GraphSnapshot snapshot;
    if (query.kinds && query.kinds->empty()) return snapshot;
    if (query.maxNodes <= 0) {
        snapshot.truncated = true;
        return snapshot;
    }
    const auto limit = static_cast<size_t>(std::min(query.maxNodes, kMostNodes));
    const EntityFilter filter{query};

    std::vector<const GraphEdgeSummary*> admitted;
    for (const auto& r : relations)
        if (!query.edgeKinds || query.edgeKinds->contains(r.kind)) admitted.push_back(&r);

    std::unordered_map<TypedID<Node>, GraphNodeSummary> byID;
    for (const auto& e : entities) byID.insert_or_assign(e.id, e);
    for (auto& [id, e] : byID) e.degree = 0;
    for (const auto* r : admitted) {
        if (auto it = byID.find(r->from); it != byID.end()) ++it->second.degree;
        if (auto it = byID.find(r->to); it != byID.end()) ++it->second.degree;
    }

    std::vector<GraphNodeSummary> chosen;
    if (query.focus) {
        const TypedID<Node>& focus = *query.focus;
        if (!byID.contains(focus)) return snapshot;
        const size_t budget = filter.isEmpty() ? limit : std::min(3 * limit, static_cast<size_t>(kMostNodes));
        const int64_t depth = std::clamp(query.depth, int64_t{0}, kMostDepth);

        std::unordered_map<TypedID<Node>, std::vector<TypedID<Node>>> neighbours;
        for (const auto* r : admitted) {
            neighbours[r->from].push_back(r->to);
            neighbours[r->to].push_back(r->from);
        }
        // Breadth first; each new ring joins best-ranked first until the budget is spent.
        std::unordered_map<TypedID<Node>, int64_t> hops{{focus, 0}};
        std::vector<TypedID<Node>> ring{focus};
        bool stoppedAtBudget = false;
        for (int64_t hop = 1; hop <= depth && !ring.empty() && !stoppedAtBudget; ++hop) {
            std::vector<const GraphNodeSummary*> next;
            std::unordered_set<TypedID<Node>> seen;
            for (const auto& id : ring)
                for (const auto& n : neighbours[id])
                    if (!hops.contains(n) && byID.contains(n) && seen.insert(n).second) next.push_back(&byID.at(n));
            std::sort(next.begin(), next.end(),
                      [](const GraphNodeSummary* a, const GraphNodeSummary* b) { return ranksBefore(*a, *b); });
            ring.clear();
            for (const auto* n : next) {
                if (hops.size() >= budget) {
                    stoppedAtBudget = true;
                    break;
                }
                hops.emplace(n->id, hop);
                ring.push_back(n->id);
            }
        }
        for (const auto& [id, hop] : hops) {
            const auto& n = byID.at(id);
            if (id == focus || filter.passes(n)) chosen.push_back(n);
        }
        std::sort(chosen.begin(), chosen.end(), [&](const GraphNodeSummary& a, const GraphNodeSummary& b) {
            if (hops.at(a.id) != hops.at(b.id)) return hops.at(a.id) < hops.at(b.id);
            return ranksBefore(a, b);
        });
        snapshot.truncated = stoppedAtBudget || chosen.size() > limit;
        if (chosen.size() > limit) chosen.resize(limit);
        for (const auto& n : chosen) snapshot.depthByNode.emplace(n.id, hops.at(n.id));
    } else {
        for (const auto& [id, n] : byID)
            if (filter.passes(n)) chosen.push_back(n);
        std::sort(chosen.begin(), chosen.end(), ranksBefore);
        snapshot.truncated = chosen.size() > limit;
        if (chosen.size() > limit) chosen.resize(limit);
    }

    if (chosen.size() >= 2) {
        std::unordered_set<TypedID<Node>> returned;
        for (const auto& n : chosen) returned.insert(n.id);
        for (const auto* r : admitted)
            if (returned.contains(r->from) && returned.contains(r->to)) snapshot.edges.push_back(*r);
    }
    snapshot.nodes = std::move(chosen);
    return snapshot;
}

}  // namespace daxel
