#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace daxel {

namespace {

constexpr int64_t kMostNodes = 5000;
constexpr int64_t kMostDepth = 3;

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

    // Entities by position; a repeated identifier keeps its last entry.
    std::unordered_map<std::string_view, size_t> indexOf;
    indexOf.reserve(entities.size());
    for (size_t i = 0; i < entities.size(); ++i) indexOf.insert_or_assign(entities[i].id.rawValue, i);
    const auto find = [&](const TypedID<Node>& id) -> std::optional<size_t> {
        auto it = indexOf.find(id.rawValue);
        if (it == indexOf.end()) return std::nullopt;
        return it->second;
    };

    struct Admitted {
        const GraphEdgeSummary* relation;
        std::optional<size_t> from, to;
    };
    std::vector<Admitted> admitted;
    std::vector<int64_t> degree(entities.size(), 0);
    for (const auto& r : relations) {
        if (query.edgeKinds && !query.edgeKinds->contains(r.kind)) continue;
        Admitted a{&r, find(r.from), find(r.to)};
        if (a.from) ++degree[*a.from];
        if (a.to) ++degree[*a.to];
        admitted.push_back(a);
    }
    const auto summary = [&](size_t i) {
        GraphNodeSummary n = entities[i];
        n.degree = degree[i];
        return n;
    };
    // Best first: most relations, user-verified, latest update, then identifier.
    const auto better = [&](size_t a, size_t b) {
        const GraphNodeSummary& x = entities[a];
        const GraphNodeSummary& y = entities[b];
        if (degree[a] != degree[b]) return degree[a] > degree[b];
        if (x.isUserVerified != y.isUserVerified) return x.isUserVerified;
        if (x.updatedAt != y.updatedAt) return x.updatedAt > y.updatedAt;
        return x.id < y.id;
    };

    std::vector<size_t> chosen;
    std::vector<int64_t> hops(entities.size(), -1);
    if (query.focus) {
        const auto focus = find(*query.focus);
        if (!focus) return snapshot;
        const size_t budget = filter.isEmpty() ? limit : std::min(3 * limit, static_cast<size_t>(kMostNodes));
        const int64_t depth = std::clamp(query.depth, int64_t{0}, kMostDepth);

        std::vector<std::vector<size_t>> neighbours(entities.size());
        for (const auto& a : admitted)
            if (a.from && a.to) {
                neighbours[*a.from].push_back(*a.to);
                neighbours[*a.to].push_back(*a.from);
            }
        // Breadth first; each new ring joins best-ranked first until the budget is spent.
        std::vector<size_t> visited{*focus};
        hops[*focus] = 0;
        std::vector<size_t> ring{*focus};
        bool stoppedAtBudget = false;
        for (int64_t hop = 1; hop <= depth && !ring.empty() && !stoppedAtBudget; ++hop) {
            std::vector<size_t> next;
            for (size_t i : ring)
                for (size_t n : neighbours[i])
                    if (hops[n] == -1) {
                        hops[n] = hop;  // marks it found; unmarked again below if it does not fit
                        next.push_back(n);
                    }
            std::sort(next.begin(), next.end(), better);
            ring.clear();
            for (size_t n : next) {
                if (stoppedAtBudget || visited.size() >= budget) {
                    stoppedAtBudget = true;
                    hops[n] = -1;
                    continue;
                }
                visited.push_back(n);
                ring.push_back(n);
            }
        }
        for (size_t i : visited)
            if (i == *focus || filter.passes(entities[i])) chosen.push_back(i);
        std::sort(chosen.begin(), chosen.end(), [&](size_t a, size_t b) {
            if (hops[a] != hops[b]) return hops[a] < hops[b];
            return better(a, b);
        });
        snapshot.truncated = stoppedAtBudget || chosen.size() > limit;
        if (chosen.size() > limit) chosen.resize(limit);
        for (size_t i : chosen) snapshot.depthByNode.emplace(entities[i].id, hops[i]);
    } else {
        for (const auto& [id, i] : indexOf)
            if (filter.passes(entities[i])) chosen.push_back(i);
        std::sort(chosen.begin(), chosen.end(), better);
        snapshot.truncated = chosen.size() > limit;
        if (chosen.size() > limit) chosen.resize(limit);
    }

    if (chosen.size() >= 2) {
        std::vector<bool> returned(entities.size(), false);
        for (size_t i : chosen) returned[i] = true;
        for (const auto& a : admitted)
            if (a.from && a.to && returned[*a.from] && returned[*a.to]) snapshot.edges.push_back(*a.relation);
    }
    snapshot.nodes.reserve(chosen.size());
    for (size_t i : chosen) snapshot.nodes.push_back(summary(i));
    return snapshot;
}

}  // namespace daxel

namespace daxel {

std::set<TypedID<Node>> GraphSnapshot::neighbors(const TypedID<Node>& node) const {
    std::set<TypedID<Node>> out;
    for (const auto& edge : edges) {
        if (edge.from == node) out.insert(edge.to);
        else if (edge.to == node) out.insert(edge.from);
    }
    return out;
}

GraphSnapshot GraphSnapshot::merging(const GraphSnapshot& other, int64_t maxNodes) const {
    GraphSnapshot result;
    result.nodes = nodes;
    std::map<TypedID<Node>, size_t> indexOf;
    for (size_t i = 0; i < nodes.size(); ++i) indexOf[nodes[i].id] = i;

    std::vector<const GraphNodeSummary*> additions;
    std::set<TypedID<Node>> added;
    for (const auto& node : other.nodes) {
        const auto known = indexOf.find(node.id);
        if (known != indexOf.end()) {
            result.nodes[known->second] = node;
        } else if (added.insert(node.id).second) {
            additions.push_back(&node);
        } else {
            // A repeated new node: its last summary wins.
            for (auto*& a : additions)
                if (a->id == node.id) a = &node;
        }
    }
    const auto depthOf = [&](const GraphNodeSummary* n) {
        const auto d = other.depthByNode.find(n->id);
        return d == other.depthByNode.end() ? std::numeric_limits<int64_t>::max() : d->second;
    };
    std::stable_sort(additions.begin(), additions.end(), [&](const GraphNodeSummary* a, const GraphNodeSummary* b) {
        if (depthOf(a) != depthOf(b)) return depthOf(a) < depthOf(b);
        if (a->degree != b->degree) return a->degree > b->degree;
        return a->id.rawValue < b->id.rawValue;
    });
    const size_t limit = std::max<size_t>(static_cast<size_t>(std::max<int64_t>(maxNodes, 0)), nodes.size());
    result.truncated = truncated || other.truncated;
    for (const GraphNodeSummary* addition : additions) {
        if (result.nodes.size() >= limit) {
            result.truncated = true;
            break;
        }
        indexOf[addition->id] = result.nodes.size();
        result.nodes.push_back(*addition);
    }

    std::set<TypedID<Edge>> seenEdges;
    for (const auto* list : {&edges, &other.edges})
        for (const auto& edge : *list)
            if (indexOf.contains(edge.from) && indexOf.contains(edge.to) && seenEdges.insert(edge.id).second)
                result.edges.push_back(edge);

    result.depthByNode = depthByNode;
    for (const auto& [id, depth] : other.depthByNode)
        if (indexOf.contains(id)) result.depthByNode.emplace(id, depth);
    return result;
}

}  // namespace daxel
