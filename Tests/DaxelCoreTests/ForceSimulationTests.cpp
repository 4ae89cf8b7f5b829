#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DaxelCore/GraphLayout/ForceSimulation.hpp"
#include "DaxelCore/GraphLayout/GraphNodeMetrics.hpp"
#include "GraphLayoutFixtures.hpp"

namespace daxel {
namespace {

using graphfixtures::link;
using graphfixtures::node;
using graphfixtures::standardParameters;

TEST(GraphNodeMetricsTest, RadiusAndOpacity) {
    const struct {
        int64_t degree;
        double radius;
    } radii[] = {{-3, 4}, {0, 4}, {1, 5.6}, {39, 4 + 1.6 * std::sqrt(39.0)}, {40, 14}, {1000, 14}};
    for (const auto& c : radii) EXPECT_DOUBLE_EQ(GraphNodeMetrics::radius(c.degree), c.radius) << c.degree;
    EXPECT_NEAR(GraphNodeMetrics::radius(39), 13.992, 1e-3);
    const struct {
        double confidence, opacity;
    } opacities[] = {{0, 0.45}, {-1, 0.45}, {0.2, 0.59}, {0.4999, 0.45 + 0.7 * 0.4999}, {0.5, 1}, {1, 1},
                     {std::nan(""), 1}};
    for (const auto& c : opacities)
        EXPECT_DOUBLE_EQ(GraphNodeMetrics::opacity(c.confidence), c.opacity) << c.confidence;
}

TEST(ForceSimulationTest, EmptyOrZeroIterationRunsAreSettledAtOnce) {
    ForceSimulation empty(GraphSnapshot{}, standardParameters());
    EXPECT_TRUE(empty.isSettled());
    EXPECT_EQ(empty.tick(), 0);
    const GraphLayout layout = empty.layout();
    EXPECT_TRUE(layout.positions.empty());
    EXPECT_EQ(layout.bounds, ScreenRect{});
    EXPECT_TRUE(layout.isSettled);
    EXPECT_EQ(layout.iterations, 0);

    auto parameters = standardParameters();
    parameters.maxIterations = 0;
    ForceSimulation still(GraphSnapshot{{node("a"), node("b")}, {}, {}, false}, parameters);
    EXPECT_TRUE(still.isSettled());
    EXPECT_DOUBLE_EQ(still.alphaDecay(), 0.999);
    const auto before = still.layout();
    EXPECT_EQ(still.tick(), 0);
    EXPECT_EQ(still.layout(), before);
    EXPECT_EQ(before.positions.size(), 2u);

    EXPECT_NEAR(ForceSimulation(GraphSnapshot{{node("a")}, {}, {}, false}, standardParameters()).alphaDecay(),
                0.017121127, 1e-9);
}

TEST(ForceSimulationTest, NodesAreSortedAndDeduplicatedAndLinksOnePerPair) {
    GraphSnapshot s;
    s.nodes = {node("c", 2), node("a"), node("b", 1), node("a", 45)};
    s.edges = {link("e1", "a", "b"), link("e2", "b", "a"), link("e3", "a", "b", "MENTIONS"), link("e4", "c", "c"),
               link("e5", "c", "ghost"), link("e6", "c", "b")};
    ForceSimulation sim(s, standardParameters());
    ASSERT_EQ(sim.nodeCount(), 3u);
    EXPECT_EQ(sim.ids()[0].rawValue, "a");
    EXPECT_EQ(sim.ids()[2].rawValue, "c");
    // The later summary of "a" (degree 45) decides its radius.
    EXPECT_EQ(sim.radii()[0], 14);
    ASSERT_EQ(sim.links().size(), 2u);
    EXPECT_EQ(sim.links()[0].source, 0);
    EXPECT_EQ(sim.links()[0].target, 1);
    EXPECT_EQ(sim.links()[1].source, 1);
    EXPECT_EQ(sim.links()[1].target, 2);
}

TEST(ForceSimulationTest, ChainLinkStrengthBiasAndDistance) {
    GraphSnapshot s{{node("a"), node("b"), node("c")}, {link("e1", "b", "c"), link("e2", "a", "b")}, {}, false};
    ForceSimulation sim(s, standardParameters());
    ASSERT_EQ(sim.links().size(), 2u);
    const auto& ab = sim.links()[0];
    const auto& bc = sim.links()[1];
    EXPECT_EQ(ab.strength, 1);
    EXPECT_DOUBLE_EQ(ab.bias, 1.0 / 3);
    EXPECT_EQ(bc.strength, 1);
    EXPECT_DOUBLE_EQ(bc.bias, 2.0 / 3);
    // Radius from the link count when the summary says less: a has one link, b two.
    EXPECT_DOUBLE_EQ(sim.radii()[0], 5.6);
    EXPECT_DOUBLE_EQ(sim.radii()[1], 4 + 1.6 * std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(ab.distance, 60 + (sim.radii()[0] + sim.radii()[1]) / 2);
    GraphSnapshot lone{{node("z")}, {}, {}, false};
    EXPECT_EQ(ForceSimulation(lone, standardParameters()).radii()[0], 4);
}

TEST(ForceSimulationTest, StartingAlphaFollowsTheShareOfKnownPositions) {
    GraphSnapshot s;
    for (int i = 0; i < 10; ++i) s.nodes.push_back(node(("n" + std::to_string(i)).c_str()));
    auto previousWith = [&](int known) {
        GraphLayout previous;
        for (int i = 0; i < known; ++i) previous.positions[s.nodes[static_cast<size_t>(i)].id] = {i * 10.0, 5};
        return previous;
    };
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const struct {
        int known;
        double alpha;
    } cases[] = {{0, 1}, {5, 0.7}, {10, 0.2}, {9, 0.3}};
    for (const auto& c : cases) {
        ForceSimulation sim(s, standardParameters(), previousWith(c.known));
        EXPECT_DOUBLE_EQ(sim.alpha(), c.alpha) << c.known;
    }
    // Non-finite coordinates count as absent.
    for (double bad : {nan, inf, -inf}) {
        GraphLayout previous = previousWith(10);
        previous.positions[s.nodes[3].id] = {bad, 0};
        ForceSimulation sim(s, standardParameters(), previous);
        EXPECT_DOUBLE_EQ(sim.alpha(), 0.3);
        EXPECT_FALSE(sim.seeded()[3]);
        EXPECT_TRUE(std::isfinite(sim.x()[3]));
    }
    ForceSimulation known(s, standardParameters(), previousWith(10));
    EXPECT_EQ(known.x()[4], 40);
    EXPECT_TRUE(known.seeded()[4]);
}

TEST(ForceSimulationTest, TwoCoincidentNodesSeparateWithoutRandomness) {
    GraphSnapshot s{{node("a"), node("b")}, {}, {}, false};
    GraphLayout previous;
    previous.positions[TypedID<Node>("a")] = {0, 0};
    previous.positions[TypedID<Node>("b")] = {0, 0};
    ForceSimulation sim(s, standardParameters(), previous);
    sim.tick();
    // The split directions come from the indices alone, so the pair comes apart the same way every run.
    const double apart = std::hypot(sim.x()[1] - sim.x()[0], sim.y()[1] - sim.y()[0]);
    EXPECT_GT(apart, 0.1);
    ForceSimulation again(s, standardParameters(), previous);
    again.tick();
    EXPECT_EQ(again.layout(), sim.layout());
}

TEST(ForceSimulationTest, DisplacementSettlesOnlyFromTheTwelfthTick) {
    // Every node known and far apart with no forces: nothing moves, yet the run goes on until tick 12.
    GraphSnapshot s{{node("a"), node("b")}, {}, {}, false};
    GraphLayout previous;
    previous.positions[TypedID<Node>("a")] = {0, 0};
    previous.positions[TypedID<Node>("b")] = {1000, 0};
    auto parameters = standardParameters();
    parameters.repulsion = 0;
    parameters.gravity = 0;
    parameters.settleThreshold = 0.05;
    ForceSimulation sim(s, parameters, previous);
    for (int t = 1; t <= 11; ++t) {
        EXPECT_EQ(sim.tick(), 0);
        EXPECT_FALSE(sim.isSettled()) << t;
    }
    sim.tick();
    EXPECT_TRUE(sim.isSettled());
    EXPECT_EQ(sim.iterations(), 12);
}

TEST(ForceSimulationTest, SettlesAtMaxIterationsOrMinimumAlpha) {
    const auto g = graphfixtures::makeGraph(60, 150);
    auto parameters = standardParameters();
    parameters.settleThreshold = 0;
    parameters.maxIterations = 25;
    ForceSimulation capped(g, parameters);
    capped.runToCompletion();
    EXPECT_EQ(capped.iterations(), 25);
    EXPECT_TRUE(capped.layout().isSettled);
    // With the standard decay alpha drops under the minimum just at maxIterations.
    parameters.maxIterations = 400;
    ForceSimulation full(g, parameters);
    full.runToCompletion();
    EXPECT_LE(full.iterations(), 400);
    EXPECT_GE(full.iterations(), 399);
}

TEST(ForceSimulationTest, RunsAreByteIdenticalTickByTick) {
    const auto g = graphfixtures::makeGraph(1500, 4000);
    const auto parameters = standardParameters();
    ForceSimulation a(g, parameters), b(g, parameters);
    for (int t = 0; t < 30; ++t) {
        a.tick();
        b.tick();
        ASSERT_EQ(a.x(), b.x()) << t;
        ASSERT_EQ(a.y(), b.y()) << t;
    }
    a.runToCompletion();
    b.runToCompletion();
    EXPECT_EQ(a.layout(), b.layout());
    for (double v : a.x()) ASSERT_TRUE(std::isfinite(v));
}

TEST(ForceSimulationTest, AFullPreviousLayoutStartsCoolAndMovesLittle) {
    const auto g = graphfixtures::makeGraph(300, 800);
    ForceSimulation first(g, standardParameters());
    first.runToCompletion();
    const GraphLayout settled = first.layout();
    ForceSimulation again(g, standardParameters(), settled);
    EXPECT_DOUBLE_EQ(again.alpha(), 0.2);
    again.runToCompletion();
    double moved = 0;
    for (const auto& [id, p] : again.layout().positions) {
        const auto& q = settled.positions.at(id);
        moved += std::hypot(p.x - q.x, p.y - q.y);
    }
    EXPECT_LT(moved / static_cast<double>(settled.positions.size()), 15.0);  // a quarter link length
}

TEST(ForceSimulationTest, HostileInputsFinishWithFinitePositions) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<GraphPoint> previous;  // by node index; NaN x means no entry
        int nodes;
    };
    const Case cases[] = {
        {"NaN and infinity", {{nan, 0}, {0, inf}, {-inf, inf}, {5, 5}}, 6},
        {"a 1e300 coordinate", {{1e300, 0}, {0, 0}, {10, 10}}, 8},
        {"coincident crowd", std::vector<GraphPoint>(2000, GraphPoint{3, 3}), 2000},
    };
    for (const auto& c : cases) {
        GraphSnapshot s;
        GraphLayout previous;
        for (int i = 0; i < c.nodes; ++i) {
            s.nodes.push_back(node(("n" + std::to_string(10000 + i)).c_str()));
            if (i > 0) s.edges.push_back(link(("e" + std::to_string(i)).c_str(), s.nodes[0].id.rawValue.c_str(),
                                              s.nodes.back().id.rawValue.c_str()));
            if (static_cast<size_t>(i) < c.previous.size()) previous.positions[s.nodes.back().id] = c.previous[static_cast<size_t>(i)];
        }
        auto parameters = standardParameters();
        parameters.maxIterations = c.nodes > 100 ? 12 : 400;
        ForceSimulation sim(s, parameters, previous);
        sim.runToCompletion();
        EXPECT_TRUE(sim.isSettled()) << c.name;
        for (size_t i = 0; i < sim.nodeCount(); ++i) {
            ASSERT_TRUE(std::isfinite(sim.x()[i])) << c.name << " " << i;
            ASSERT_TRUE(std::isfinite(sim.y()[i])) << c.name << " " << i;
        }
    }
}

}  // namespace
}  // namespace daxel
