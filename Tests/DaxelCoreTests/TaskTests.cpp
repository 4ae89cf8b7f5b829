#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace daxel {
namespace {

using namespace std::chrono_literals;

/// Runs until stopped, sleeping on the scheduler; counts the runs that saw their stop.
auto sleepUntilStopped(Scheduler& scheduler, std::atomic<int>& stopped) {
    return [&scheduler, &stopped](std::stop_token token) {
        try {
            scheduler.sleep(1h, token);
        } catch (const CancellationError&) {
            ++stopped;
            throw;
        }
    };
}

TEST(TaskTest, ValueAndErrorComeBackToTheWaiter) {
    Task<std::string> ok([](std::stop_token) { return std::string("done"); });
    EXPECT_EQ(ok.value(), "done");
    EXPECT_TRUE(ok.isFinished());
    EXPECT_THROW(ok.value(), std::logic_error);  // taken once

    Task<int> failing([](std::stop_token) -> int { throw std::runtime_error("broken"); });
    EXPECT_THROW(failing.value(), std::runtime_error);
    EXPECT_THROW(failing.value(), std::runtime_error);  // an error stays

    Task<> noValue([](std::stop_token) {});
    noValue.value();
}

TEST(TaskTest, DroppingATaskStopsItAndWaitsForIt) {
    VirtualScheduler scheduler;
    std::atomic<int> stopped{0};
    { Task<> sleeper(sleepUntilStopped(scheduler, stopped)); }
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(scheduler.sleeperCount(), 0u);
}

TEST(TaskTest, CancelIsSeenAsCancellationError) {
    VirtualScheduler scheduler;
    std::atomic<int> stopped{0};
    Task<> sleeper(sleepUntilStopped(scheduler, stopped));
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    sleeper.cancel();
    EXPECT_TRUE(sleeper.isCancelled());
    EXPECT_THROW(sleeper.value(), CancellationError);
}

TEST(TaskTest, ParentStopReachesTheTask) {
    VirtualScheduler scheduler;
    std::atomic<int> stopped{0};
    std::stop_source parent;
    Task<> child(sleepUntilStopped(scheduler, stopped), parent.get_token());
    parent.request_stop();
    EXPECT_THROW(child.value(), CancellationError);
    EXPECT_EQ(stopped, 1);
}

TEST(TaskTest, WaitingForTheValueCanBeCancelledWithoutStoppingTheTask) {
    VirtualScheduler scheduler;
    Task<int> slow([&](std::stop_token token) {
        scheduler.sleep(1s, token);
        return 5;
    });
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    std::stop_source impatient;
    impatient.request_stop();
    EXPECT_THROW(slow.value(impatient.get_token()), CancellationError);
    EXPECT_FALSE(slow.isCancelled());
    scheduler.advance(1s);
    EXPECT_EQ(slow.value(), 5);
}

TEST(TaskTest, ATaskMayDropItsOwnHandle) {
    // The handle lives in state the task itself releases, as when a producer's stream ends. The
    // thread then runs on briefly after the test, so everything it touches is shared, not local.
    struct Shared {
        std::mutex mutex;
        std::optional<Task<>> task;
        std::latch ended{1};
    };
    auto shared = std::make_shared<Shared>();
    {
        std::lock_guard lock(shared->mutex);
        shared->task.emplace([shared](std::stop_token) {
            std::lock_guard inner(shared->mutex);
            shared->task.reset();  // destroys the Task on its own thread
            shared->ended.count_down();
        });
    }
    shared->ended.wait();
    std::lock_guard lock(shared->mutex);
    EXPECT_FALSE(shared->task.has_value());
}

TEST(TaskGroupTest, NeverRunsMoreThanItsCapAndRunsEveryChild) {
    VirtualScheduler scheduler;
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> completed{0};
    TaskGroup group(3);
    for (int i = 0; i < 10; ++i)
        group.add([&](std::stop_token token) {
            const int now = ++running;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            scheduler.sleep(1s, token);
            --running;
            ++completed;
        });
    // Three at a time: each second of virtual time finishes one batch and starts the next.
    for (int batch = 0; batch < 4; ++batch) {
        ASSERT_TRUE(scheduler.waitForSleepers(batch < 3 ? 3 : 1));
        EXPECT_EQ(scheduler.sleeperCount(), batch < 3 ? 3u : 1u);
        scheduler.advance(1s);
    }
    group.wait();
    EXPECT_EQ(completed, 10);
    EXPECT_EQ(peak, 3);
}

TEST(TaskGroupTest, FirstErrorCancelsTheSiblingsAndIsRethrown) {
    VirtualScheduler scheduler;
    std::atomic<int> stopped{0};
    std::atomic<int> startedAfterError{0};
    TaskGroup group(2);
    group.add(sleepUntilStopped(scheduler, stopped));
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    group.add([](std::stop_token) { throw std::runtime_error("first"); });
    group.add([&](std::stop_token) { ++startedAfterError; });  // queued behind the cap
    try {
        group.wait();
        FAIL() << "expected the child's error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_TRUE(group.isCancelled());
    EXPECT_EQ(stopped, 1);
    // The queued child may only run when it was taken up before the error cancelled the group.
    EXPECT_LE(startedAfterError, 1);
}

TEST(TaskGroupTest, ParentStopCancelsRunningChildrenAndDropsQueuedOnes) {
    VirtualScheduler scheduler;
    std::atomic<int> stopped{0};
    std::atomic<int> ran{0};
    std::stop_source parent;
    TaskGroup group(2, parent.get_token());
    group.add(sleepUntilStopped(scheduler, stopped));
    group.add(sleepUntilStopped(scheduler, stopped));
    ASSERT_TRUE(scheduler.waitForSleepers(2));
    group.add([&](std::stop_token) { ++ran; });
    parent.request_stop();
    EXPECT_THROW(group.wait(), CancellationError);
    EXPECT_EQ(stopped, 2);
    EXPECT_EQ(ran, 0);
    group.add([&](std::stop_token) { ++ran; });  // a cancelled group starts nothing
    EXPECT_THROW(group.wait(), CancellationError);  // the first error stays
    EXPECT_EQ(ran, 0);
}

TEST(TaskGroupTest, DroppingTheGroupStopsAndJoinsEveryChild) {
    VirtualScheduler scheduler;
    std::atomic<int> stopped{0};
    {
        TaskGroup group;
        for (int i = 0; i < 5; ++i) group.add(sleepUntilStopped(scheduler, stopped));
        ASSERT_TRUE(scheduler.waitForSleepers(5));
    }
    EXPECT_EQ(stopped, 5);
    EXPECT_EQ(scheduler.sleeperCount(), 0u);
}

TEST(TaskGroupTest, ChildrenMayAddChildrenAndWaitCoversThem) {
    std::atomic<int> leaves{0};
    TaskGroup group(2);
    std::function<void(int)> spawn = [&](int depth) {
        if (depth == 0) {
            ++leaves;
            return;
        }
        for (int i = 0; i < 2; ++i) group.add([&, depth](std::stop_token) { spawn(depth - 1); });
    };
    group.add([&](std::stop_token) { spawn(5); });
    group.wait();
    EXPECT_EQ(leaves, 32);
}

TEST(TaskGroupTest, ManyShortChildrenFromManyThreads) {
    std::atomic<int> total{0};
    TaskGroup group(4);
    {
        std::vector<std::jthread> adders;
        for (int t = 0; t < 4; ++t)
            adders.emplace_back([&] {
                for (int i = 0; i < 250; ++i) group.add([&](std::stop_token) { ++total; });
            });
    }
    group.wait();
    EXPECT_EQ(total, 1000);
}

TEST(TaskGroupTest, WaitForNextChildReportsChildrenAsTheyEnd) {
    // Three children, each held at its own gate; the gates open in the order 2, 0, 1 and every
    // wait reports the child that just ended.
    TaskGroup group;
    std::mutex mutex;
    std::vector<int> ended;
    std::vector<std::unique_ptr<std::latch>> gates;
    for (int i = 0; i < 3; ++i) gates.push_back(std::make_unique<std::latch>(1));
    for (int i = 0; i < 3; ++i)
        group.add([&, i](std::stop_token) {
            gates[static_cast<size_t>(i)]->wait();
            std::lock_guard lock(mutex);
            ended.push_back(i);
        });
    for (int i : {2, 0, 1}) {
        gates[static_cast<size_t>(i)]->count_down();
        EXPECT_TRUE(group.waitForNextChild());
        std::lock_guard lock(mutex);
        EXPECT_EQ(ended.back(), i);
    }
    EXPECT_FALSE(group.waitForNextChild());
    EXPECT_FALSE(TaskGroup().waitForNextChild());

    // An error comes back from the wait; a queued child dropped by the cancellation counts as ended.
    TaskGroup failing(1);
    failing.add([](std::stop_token) { throw std::runtime_error("child failed"); });
    failing.add([](std::stop_token) {});
    EXPECT_THROW(failing.waitForNextChild(), std::runtime_error);
    EXPECT_THROW(failing.wait(), std::runtime_error);
}

TEST(TaskGroupTest, AWorkerKeptIdleRunsTheNextChildAndNeitherWaitNorDropWaitForIt) {
    // Kept far longer than the test runs: a wait or a drop that waited for the idle worker
    // would never return.
    auto group = std::make_unique<TaskGroup>(std::numeric_limits<std::size_t>::max(), 1h);
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 3; ++i) {
        group->add([&](std::stop_token) { threads.push_back(std::this_thread::get_id()); });
        group->wait();
    }
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);

    // Two children added while one worker waits run side by side: each waits for the other.
    std::latch both(2);
    for (int i = 0; i < 2; ++i) group->add([&](std::stop_token) { both.arrive_and_wait(); });
    group->wait();

    // Dropped with two workers waiting, the group stops them and joins them.
    group.reset();
}

TEST(TaskGroupTest, CapOfZeroIsRefused) {
    EXPECT_THROW(TaskGroup(0), std::invalid_argument);
}

}  // namespace
}  // namespace daxel
