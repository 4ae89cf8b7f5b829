// Answering graph-explorer queries from a whole graph: the overview ranking and a walk from a
// focus, on graphs of ten thousand and fifty thousand entities with three relations each.

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace daxel;

struct Graph {
    std::vector<GraphNodeSummary> entities;
    std::vector<GraphEdgeSummary> relations;
};

Graph makeGraph(int64_t count) {
    Graph g;
    std::mt19937_64 random(24301);
    const NodeKind kinds[] = {NodeKind::person, NodeKind::project, NodeKind::topic, NodeKind::organization};
    for (int64_t i = 0; i < count; ++i) {
        g.entities.push_back(GraphNodeSummary{TypedID<Node>("n" + std::to_string(i)), kinds[i % 4],
                                              "Entity " + std::to_string(i), 0.5 + static_cast<double>(i % 50) / 100,
                                              0, i % 7, Date(static_cast<double>(random() % 100000)), i % 11 == 0});
    }
    std::uniform_int_distribution<int64_t> pick(0, count - 1);
    for (int64_t i = 0; i < count * 3; ++i) {
        g.relations.push_back(GraphEdgeSummary{TypedID<Edge>("e" + std::to_string(i)), i % 2 ? "WORKS_ON" : "MENTIONS",
                                               TypedID<Node>("n" + std::to_string(pick(random))),
                                               TypedID<Node>("n" + std::to_string(pick(random))), 0.8});
    }
    return g;
}

void BM_GraphOverview(benchmark::State& state) {
    const Graph g = makeGraph(state.range(0));
    const GraphQuery query{.maxNodes = 1500};
    for (auto _ : state) benchmark::DoNotOptimize(makeGraphSnapshot(query, g.entities, g.relations));
}
BENCHMARK(BM_GraphOverview)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_GraphWalkFromFocus(benchmark::State& state) {
    const Graph g = makeGraph(state.range(0));
    GraphQuery query{.focus = TypedID<Node>("n0"), .depth = 3, .maxNodes = 1500};
    query.kinds = std::set<NodeKind>{NodeKind::person, NodeKind::project};
    for (auto _ : state) benchmark::DoNotOptimize(makeGraphSnapshot(query, g.entities, g.relations));
}
BENCHMARK(BM_GraphWalkFromFocus)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
