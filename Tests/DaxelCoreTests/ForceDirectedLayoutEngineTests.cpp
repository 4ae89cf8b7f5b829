#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include "DaxelCore/GraphLayout/ForceDirectedLayoutEngine.hpp"
#include "GraphLayoutFixtures.hpp"

namespace daxel {
namespace {

using graphfixtures::makeGraph;
using graphfixtures::standardParameters;

/// Paces a run so that every published layout reaches the consumer (none is overtaken in the
/// one-element buffer), counts the ticks, and tells when the background thread is gone.
struct RunProbe {
    std::mutex mutex;
    std::condition_variable changed;
    int64_t received = 0;  // iterations of the last layout taken
    int64_t ticks = 0;
    bool consumerGone = false;
    std::promise<void> threadGone;

    ForceDirectedLayoutEngine::TickObserver observer(std::shared_ptr<RunProbe> self) {
        // The last copy of the observer dies with the background thread's closure.
        std::shared_ptr<void> sentinel(nullptr, [self](void*) { self->threadGone.set_value(); });
        return [self, sentinel](int64_t iterations, bool published) {
            std::unique_lock lock(self->mutex);
            self->ticks = iterations;
            if (published)
                self->changed.wait(lock, [&] { return self->consumerGone || self->received >= iterations; });
        };
    }
    void took(const GraphLayout& layout) {
        std::lock_guard lock(mutex);
        received = layout.iterations;
        changed.notify_all();
    }
    void leave() {
        std::lock_guard lock(mutex);
        consumerGone = true;
        changed.notify_all();
    }
};

std::vector<GraphLayout> collect(AsyncStream<GraphLayout> stream, RunProbe* probe = nullptr) {
    std::vector<GraphLayout> out;
    while (auto layout = stream.next()) {
        if (probe) probe->took(*layout);
        out.push_back(std::move(*layout));
    }
    return out;
}

std::vector<int64_t> iterationsOf(const std::vector<GraphLayout>& layouts) {
    std::vector<int64_t> out;
    for (const auto& l : layouts) out.push_back(l.iterations);
    return out;
}

TEST(ForceDirectedLayoutEngineTest, PublishesEveryIntervalAndTheSettledLayout) {
    const auto graph = makeGraph(40, 80);
    const struct {
        int64_t interval, maxIterations;
        std::vector<int64_t> published;
    } cases[] = {{4, 10, {4, 8, 10}}, {0, 3, {1, 2, 3}}, {-5, 2, {1, 2}}, {5, 10, {5, 10}}, {8, 7, {7}}};
    for (const auto& c : cases) {
        auto parameters = standardParameters();
        parameters.maxIterations = c.maxIterations;
        parameters.settleThreshold = 0;
        auto probe = std::make_shared<RunProbe>();
        ForceDirectedLayoutEngine engine(c.interval, probe->observer(probe));
        const auto layouts = collect(engine.layout(graph, parameters, std::nullopt), probe.get());
        EXPECT_EQ(iterationsOf(layouts), c.published) << c.interval << "/" << c.maxIterations;
        ASSERT_FALSE(layouts.empty());
        EXPECT_TRUE(layouts.back().isSettled);
        for (size_t i = 0; i + 1 < layouts.size(); ++i) EXPECT_FALSE(layouts[i].isSettled);
        EXPECT_EQ(layouts.back(), ForceDirectedLayoutEngine::settledLayout(graph, parameters, std::nullopt));
    }
    EXPECT_EQ(ForceDirectedLayoutEngine(0).yieldInterval(), 1);
}

TEST(ForceDirectedLayoutEngineTest, EmptyGraphsAndZeroIterationsGiveOneSettledLayout) {
    ForceDirectedLayoutEngine engine(8);
    const auto empty = collect(engine.layout(GraphSnapshot{}, standardParameters(), std::nullopt));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0], (GraphLayout{{}, ScreenRect{}, true, 0}));

    auto parameters = standardParameters();
    parameters.maxIterations = 0;
    GraphLayout previous;
    previous.positions[TypedID<Node>("n1")] = {12, -7};
    const auto graph = makeGraph(5, 4);
    const auto still = collect(engine.layout(graph, parameters, previous));
    ASSERT_EQ(still.size(), 1u);
    EXPECT_TRUE(still[0].isSettled);
    EXPECT_EQ(still[0].iterations, 0);
    EXPECT_EQ(still[0].positions.size(), 5u);
    EXPECT_EQ(still[0].positions.at(TypedID<Node>("n1")), (GraphPoint{12, -7}));
}

TEST(ForceDirectedLayoutEngineTest, DroppingTheStreamStopsTheRunWithinOneTick) {
    const auto graph = makeGraph(200, 400);
    auto probe = std::make_shared<RunProbe>();
    auto gone = probe->threadGone.get_future();
    {
        ForceDirectedLayoutEngine engine(1, probe->observer(probe));
        auto stream = engine.layout(graph, standardParameters(), std::nullopt);
        auto first = stream.next();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->iterations, 1);
        { auto dropped = std::move(stream); }
        probe->leave();
    }
    gone.wait();
    EXPECT_LE(probe->ticks, 2);
}

}  // namespace
}  // namespace daxel
