// The entity diagram's ring layout: 24 entities (what the entity detail loads) and 1,000 over
// three rings, beside a bare loop placing the same points (the floor: no sorting, no maps).

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "DaxelCore/GraphLayout/RadialGraphLayout.hpp"

namespace {

using namespace daxel;

GraphNeighborhood ringed(int count) {
    GraphNeighborhood n;
    for (int i = 0; i < count; ++i) {
        Node node;
        node.id = TypedID<Node>("node-" + std::to_string(i));
        node.name = (i % 3 ? "Entity " : "entity ") + std::to_string((i * 7919) % count);
        n.nodes.push_back(node);
        n.depthByNode[node.id] = i == 0 ? 0 : 1 + i % 3;
    }
    return n;
}

void BM_RadialLayout(benchmark::State& state) {
    const auto hood = ringed(static_cast<int>(state.range(0)));
    const TypedID<Node> focus("node-0");
    for (auto _ : state) benchmark::DoNotOptimize(RadialGraphLayout::layout(hood, focus, {640, 260}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RadialLayout)->Arg(24)->Arg(1000)->Unit(benchmark::kMicrosecond);

/// The same points from a plain loop over the nodes in the order given.
void BM_BareRingLoop(benchmark::State& state) {
    const auto hood = ringed(static_cast<int>(state.range(0)));
    std::vector<double> xs(hood.nodes.size()), ys(hood.nodes.size());
    for (auto _ : state) {
        const double n = static_cast<double>(hood.nodes.size());
        for (std::size_t j = 0; j < hood.nodes.size(); ++j) {
            const double ring = static_cast<double>(1 + j % 3);
            const double angle = -std::numbers::pi / 2 + static_cast<double>(j) * 2 * std::numbers::pi / n;
            xs[j] = 320 + 34 * ring * std::cos(angle);
            ys[j] = 130 + 34 * ring * std::sin(angle);
        }
        benchmark::DoNotOptimize(xs.data());
        benchmark::DoNotOptimize(ys.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareRingLoop)->Arg(24)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
