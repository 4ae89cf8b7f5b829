#include "DaxelCore/GraphLayout/GraphNavigation.hpp"

#include <algorithm>
#include <cmath>

namespace daxel {

namespace GraphDirections {

std::string_view rawValue(GraphDirection direction) {
    switch (direction) {
        case GraphDirection::up: return "up";
        case GraphDirection::down: return "down";
        case GraphDirection::left: return "left";
        case GraphDirection::right: return "right";
    }
    return "up";
}

std::optional<GraphDirection> fromRawValue(std::string_view text) {
    for (GraphDirection d : allCases)
        if (rawValue(d) == text) return d;
    return std::nullopt;
}

GraphPoint unitVector(GraphDirection direction) {
    switch (direction) {
        case GraphDirection::up: return {0, -1};
        case GraphDirection::down: return {0, 1};
        case GraphDirection::left: return {-1, 0};
        case GraphDirection::right: return {1, 0};
    }
    return {0, -1};
}

}  // namespace GraphDirections

namespace GraphNavigation {

namespace {
constexpr double kCone = 0.9424777960769379;  // 54 degrees

template <class Ids>
std::optional<TypedID<Node>> bestCandidate(const Ids& ids, const TypedID<Node>& from, GraphPoint o, GraphPoint u,
                                           const std::map<TypedID<Node>, GraphPoint>& positions) {
    std::optional<TypedID<Node>> best;
    double bestScore = 0;
    for (const auto& c : ids) {
        if (c == from) continue;
        const auto at = positions.find(c);
        if (at == positions.end()) continue;
        const double dx = at->second.x - o.x, dy = at->second.y - o.y;
        const double d = std::hypot(dx, dy);
        if (!(d > 0)) continue;
        const double angle = std::acos(std::clamp((dx * u.x + dy * u.y) / d, -1.0, 1.0));
        if (!(angle <= kCone)) continue;
        const double score = d * ((angle + angle) / kCone + 1);
        if (!best || score < bestScore || (score == bestScore && c.rawValue < best->rawValue)) {
            best = c;
            bestScore = score;
        }
    }
    return best;
}
}  // namespace

std::optional<TypedID<Node>> next(const TypedID<Node>& from, GraphDirection direction,
                                  const std::map<TypedID<Node>, GraphPoint>& positions,
                                  const std::set<TypedID<Node>>& neighbors) {
    const auto origin = positions.find(from);
    if (origin == positions.end()) return std::nullopt;
    const GraphPoint u = GraphDirections::unitVector(direction);
    if (auto best = bestCandidate(neighbors, from, origin->second, u, positions)) return best;
    std::vector<TypedID<Node>> all;
    all.reserve(positions.size());
    for (const auto& [id, p] : positions) all.push_back(id);
    return bestCandidate(all, from, origin->second, u, positions);
}

std::optional<TypedID<Node>> nearest(GraphPoint point, const std::map<TypedID<Node>, GraphPoint>& positions) {
    std::optional<TypedID<Node>> best;
    double bestDistance = 0;
    for (const auto& [id, p] : positions) {  // ascending ids, so a strict test keeps the smaller on ties
        const double d = std::hypot(p.x - point.x, p.y - point.y);
        if (!best || d < bestDistance) {
            best = id;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace GraphNavigation

}  // namespace daxel
