// The graph layout engine at the size the Graph section shows: one simulation tick of a
// 1,500-entity, 4,000-relation graph beside the exact all-pairs repulsion it approximates and a
// bare integration loop (the floor), and a whole run to settling.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "DaxelCore/GraphLayout/BarnesHutTree.hpp"
#include "DaxelCore/GraphLayout/ForceSimulation.hpp"
#include "DaxelCore/GraphLayout/GraphNodeMetrics.hpp"
#include "DaxelCore/GraphLayout/GraphRenderPlan.hpp"
#include "DaxelCoreTests/GraphLayoutFixtures.hpp"

namespace {

using namespace daxel;

ForceSimulation warmedSimulation() {
    ForceSimulation simulation(graphfixtures::makeGraph(1500, 4000), graphfixtures::standardParameters());
    for (int i = 0; i < 20; ++i) simulation.tick();
    return simulation;
}

void BM_LayoutTick(benchmark::State& state) {
    const ForceSimulation warmed = warmedSimulation();
    for (auto _ : state) {
        state.PauseTiming();
        ForceSimulation simulation = warmed;
        state.ResumeTiming();
        benchmark::DoNotOptimize(simulation.tick());
    }
}
BENCHMARK(BM_LayoutTick)->Unit(benchmark::kMillisecond);

/// The exact all-pairs repulsion over the warmed positions: the oracle the tree replaces. Its
/// counter `relativeError` is the summed error of the tree (theta 0.9) over the summed exact force.
void BM_ExactRepulsionTick(benchmark::State& state) {
    const ForceSimulation warmed = warmedSimulation();
    const auto& x = warmed.x();
    const auto& y = warmed.y();
    const size_t n = x.size();
    const auto parameters = warmed.parameters();
    const double strength = warmed.alpha() * (-0.15 * parameters.repulsion);
    const double rangeSquared = 64 * parameters.linkDistance * parameters.linkDistance;
    std::vector<double> fx(n), fy(n);
    auto exact = [&] {
        for (size_t i = 0; i < n; ++i) {
            double sx = 0, sy = 0;
            for (size_t j = 0; j < n; ++j) {
                if (i == j) continue;
                const double dx = x[j] - x[i], dy = y[j] - y[i];
                const double l = std::max(dx * dx + dy * dy, 1.0);
                if (l < rangeSquared) {
                    sx += strength / l * dx;
                    sy += strength / l * dy;
                }
            }
            fx[i] = sx;
            fy[i] = sy;
        }
    };
    for (auto _ : state) {
        exact();
        benchmark::DoNotOptimize(fx.data());
    }
    BarnesHutTree tree;
    tree.build(x, y);
    double error = 0, total = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto [ax, ay] =
            tree.repulsion(static_cast<int32_t>(i), x, y, strength, rangeSquared, parameters.theta);
        error += std::hypot(ax - fx[i], ay - fy[i]);
        total += std::hypot(fx[i], fy[i]);
    }
    state.counters["relativeError"] = error / total;
}
BENCHMARK(BM_ExactRepulsionTick)->Unit(benchmark::kMillisecond);

/// Only damping and integration of the velocities: the least any tick costs.
void BM_IntegrateOnlyTick(benchmark::State& state) {
    const ForceSimulation warmed = warmedSimulation();
    std::vector<double> x = warmed.x(), y = warmed.y();
    std::vector<double> vx(x.size(), 0.5), vy(x.size(), -0.25);
    for (auto _ : state) {
        double moved = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            vx[i] *= 0.6;
            vy[i] *= 0.6;
            x[i] += vx[i];
            y[i] += vy[i];
            moved += std::sqrt(vx[i] * vx[i] + vy[i] * vy[i]);
        }
        benchmark::DoNotOptimize(moved);
    }
}
BENCHMARK(BM_IntegrateOnlyTick)->Unit(benchmark::kMicrosecond);

void BM_LayoutRunToSettled(benchmark::State& state) {
    const auto graph = graphfixtures::makeGraph(1500, 4000);
    int64_t ticks = 0;
    for (auto _ : state) {
        ForceSimulation simulation(graph, graphfixtures::standardParameters());
        simulation.runToCompletion();
        ticks = simulation.iterations();
    }
    state.counters["ticks"] = static_cast<double>(ticks);
}
BENCHMARK(BM_LayoutRunToSettled)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One frame's work at 1,500 nodes, scale 1, 1,200 × 800: the spatial index of the layout and
/// the render plan over it.
struct FrameInputs {
    GraphSnapshot graph = graphfixtures::makeGraph(1500, 4000);
    GraphLayout layout;
    std::map<TypedID<Node>, double> radii;
    std::map<TypedID<Node>, GraphNodeSummary> nodes;
    FrameInputs() {
        ForceSimulation simulation(graph, graphfixtures::standardParameters());
        simulation.runToCompletion();
        layout = simulation.layout();
        for (size_t i = 0; i < simulation.nodeCount(); ++i) radii[simulation.ids()[i]] = simulation.radii()[i];
        for (const auto& n : graph.nodes) nodes[n.id] = n;
    }
};

void BM_FrameIndexAndPlan(benchmark::State& state) {
    const FrameInputs f;
    for (auto _ : state) {
        GraphRenderInput input{f.nodes, f.graph.edges, f.layout.positions, GraphSpatialIndex(f.layout.positions, f.radii),
                               GraphViewport({0, 0}, 1, 1200, 800), TypedID<Node>("n7"), std::nullopt, std::nullopt};
        benchmark::DoNotOptimize(GraphRenderPlanner::plan(input));
    }
}
BENCHMARK(BM_FrameIndexAndPlan)->Unit(benchmark::kMillisecond);

void BM_HitTestIndexed(benchmark::State& state) {
    const FrameInputs f;
    const GraphSpatialIndex index(f.layout.positions, f.radii);
    const GraphPoint at = f.layout.positions.at(TypedID<Node>("n42"));
    for (auto _ : state) benchmark::DoNotOptimize(index.hitTest({at.x + 1, at.y}, 4));
}
BENCHMARK(BM_HitTestIndexed);

void BM_HitTestLinearScan(benchmark::State& state) {
    const FrameInputs f;
    const GraphPoint at = f.layout.positions.at(TypedID<Node>("n42"));
    const GraphPoint p{at.x + 1, at.y};
    for (auto _ : state) {
        const TypedID<Node>* best = nullptr;
        double bestD = 0;
        for (const auto& [id, q] : f.layout.positions) {
            const double d = std::hypot(q.x - p.x, q.y - p.y) - f.radii.at(id);
            if (d <= 4 && (!best || d < bestD)) {
                best = &id;
                bestD = d;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_HitTestLinearScan);

/// An expanded neighbourhood of 120 entities (half of them already shown) merged into 1,500.
void BM_SnapshotMerging(benchmark::State& state) {
    const GraphSnapshot shown = graphfixtures::makeGraph(1500, 4000);
    GraphSnapshot fetched = graphfixtures::makeGraph(1560, 4200);
    fetched.nodes.erase(fetched.nodes.begin(), fetched.nodes.begin() + 1440);
    for (const auto& n : fetched.nodes) fetched.depthByNode[n.id] = n.degree % 3;
    for (auto _ : state) benchmark::DoNotOptimize(shown.merging(fetched, 1500));
}
BENCHMARK(BM_SnapshotMerging)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
