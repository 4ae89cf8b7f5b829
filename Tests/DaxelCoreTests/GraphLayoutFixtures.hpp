#pragma once
// Small graph snapshots for the layout tests, and a large seeded one shaped like the graphs the
// Graph section shows.

#include <random>
#include <string>

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

namespace daxel::graphfixtures {

inline GraphNodeSummary node(const char* id, int64_t degree = 0, double confidence = 0.9) {
    return GraphNodeSummary{TypedID<Node>(id), NodeKind::person, id, confidence, degree, 0, Date(0), false};
}

inline GraphEdgeSummary link(const char* id, const char* from, const char* to, const char* kind = "WORKS_ON") {
    return GraphEdgeSummary{TypedID<Edge>(id), EdgeKind(kind), TypedID<Node>(from), TypedID<Node>(to), 0.8};
}

/// The Graph section's usual constants.
inline ForceLayoutParameters standardParameters() {
    return ForceLayoutParameters{60, 300, 0.02, 0.9, 400, 0.05, 24301};
}

/// `count` entities "n0"... and `edges` relations between random pairs, seeded with 24301.
inline GraphSnapshot makeGraph(int64_t count, int64_t edges) {
    GraphSnapshot g;
    std::mt19937_64 random(24301);
    const NodeKind kinds[] = {NodeKind::person, NodeKind::project, NodeKind::topic, NodeKind::organization};
    for (int64_t i = 0; i < count; ++i) {
        g.nodes.push_back(GraphNodeSummary{TypedID<Node>("n" + std::to_string(i)), kinds[i % 4],
                                           "Entity " + std::to_string(i), 0.3 + static_cast<double>(i % 70) / 100, 0,
                                           i % 7, Date(static_cast<double>(random() % 100000)), i % 11 == 0});
    }
    std::uniform_int_distribution<int64_t> pick(0, count - 1);
    for (int64_t i = 0; i < edges; ++i) {
        g.edges.push_back(GraphEdgeSummary{TypedID<Edge>("e" + std::to_string(i)),
                                           EdgeKind(i % 2 ? "WORKS_ON" : "MENTIONS"),
                                           TypedID<Node>("n" + std::to_string(pick(random))),
                                           TypedID<Node>("n" + std::to_string(pick(random))), 0.8});
    }
    std::vector<int64_t> degree(static_cast<size_t>(count), 0);
    for (const auto& e : g.edges) {
        ++degree[static_cast<size_t>(std::stoll(e.from.rawValue.substr(1)))];
        ++degree[static_cast<size_t>(std::stoll(e.to.rawValue.substr(1)))];
    }
    for (int64_t i = 0; i < count; ++i) g.nodes[static_cast<size_t>(i)].degree = degree[static_cast<size_t>(i)];
    return g;
}

}  // namespace daxel::graphfixtures
