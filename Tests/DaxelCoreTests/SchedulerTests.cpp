#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Support/ThreadSettling.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace daxel {
namespace {

using namespace std::chrono_literals;
using Instant = MonotonicClock::Instant;

/// What happened, in order, with the virtual time it happened at.
class EventLog {
public:
    explicit EventLog(const MonotonicClock& clock) : clock_(clock) {}
    void record(const std::string& what) {
        std::lock_guard lock(mutex_);
        events_.push_back(what + "@" + std::to_string(seconds()));
    }
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    long seconds() const {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count());
    }
    const MonotonicClock& clock_;
    std::mutex mutex_;
    std::vector<std::string> events_;
};

class VirtualSchedulerTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    EventLog log{scheduler};
};

TEST_F(VirtualSchedulerTest, TimersRunInTimeOrderWithTimeStandingAtTheirMoment) {
    auto late = scheduler.scheduleAfter(3s, [&] { log.record("late"); });
    auto early = scheduler.scheduleAfter(1s, [&] { log.record("early"); });
    auto tieFirst = scheduler.scheduleAfter(2s, [&] { log.record("tie first"); });
    auto tieSecond = scheduler.scheduleAfter(2s, [&] { log.record("tie second"); });
    auto beyond = scheduler.scheduleAfter(10s, [&] { log.record("beyond"); });

    scheduler.advance(5s);

    EXPECT_EQ(log.events(), (std::vector<std::string>{"early@1", "tie first@2", "tie second@2", "late@3"}));
    EXPECT_EQ(scheduler.now(), Instant{} + 5s);
    EXPECT_TRUE(beyond.isPending());
    EXPECT_FALSE(early.isPending());
    EXPECT_EQ(scheduler.pendingTimerCount(), 1u);
}

TEST_F(VirtualSchedulerTest, TimeStandsStillUntilAdvanced) {
    auto timer = scheduler.scheduleAfter(1s, [&] { log.record("fired"); });
    EXPECT_EQ(scheduler.now(), Instant{});
    scheduler.advance(999ms);
    EXPECT_TRUE(log.events().empty());
    scheduler.advance(1ms);
    EXPECT_EQ(log.events(), std::vector<std::string>{"fired@1"});
}

TEST_F(VirtualSchedulerTest, TimerScheduledByATimerWithinTheStepRunsInTheSameAdvance) {
    TimerHandle second;
    auto first = scheduler.scheduleAfter(1s, [&] {
        log.record("first");
        second = scheduler.scheduleAfter(1s, [&] { log.record("second"); });
    });
    scheduler.advance(2s);
    EXPECT_EQ(log.events(), (std::vector<std::string>{"first@1", "second@2"}));
}

TEST_F(VirtualSchedulerTest, CancelledOrDroppedTimersNeverRun) {
    auto cancelled = scheduler.scheduleAfter(1s, [&] { log.record("cancelled"); });
    { auto dropped = scheduler.scheduleAfter(1s, [&] { log.record("dropped"); }); }
    auto replaced = scheduler.scheduleAfter(1s, [&] { log.record("replaced"); });
    replaced = scheduler.scheduleAfter(2s, [&] { log.record("replacement"); });

    EXPECT_TRUE(cancelled.cancel());
    EXPECT_FALSE(cancelled.cancel());
    EXPECT_FALSE(cancelled.isPending());
    EXPECT_EQ(scheduler.pendingTimerCount(), 1u);  // cancelled timers leave the queue at once

    scheduler.advance(3s);
    EXPECT_EQ(log.events(), std::vector<std::string>{"replacement@2"});
    EXPECT_FALSE(replaced.cancel());  // it has run
}

TEST_F(VirtualSchedulerTest, TimerCancellingItselfFromItsActionDoesNotDeadlock) {
    TimerHandle self;
    bool cancelResult = true;
    self = scheduler.scheduleAfter(1s, [&] {
        cancelResult = self.cancel();
        log.record("ran");
    });
    scheduler.advance(1s);
    EXPECT_FALSE(cancelResult);
    EXPECT_EQ(log.events(), std::vector<std::string>{"ran@1"});
}

TEST_F(VirtualSchedulerTest, SleepersAndTimersWakeInOneTimeOrder) {
    std::jthread sleeperA([&] {
        scheduler.sleep(2s, {});
        log.record("sleeper A");
    });
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    std::jthread sleeperB([&] {
        scheduler.sleep(4s, {});
        log.record("sleeper B");
    });
    ASSERT_TRUE(scheduler.waitForSleepers(2));
    auto t1 = scheduler.scheduleAfter(1s, [&] { log.record("timer"); });
    auto t3 = scheduler.scheduleAfter(3s, [&] { log.record("timer"); });

    scheduler.advance(5s);

    EXPECT_EQ(log.events(),
              (std::vector<std::string>{"timer@1", "sleeper A@2", "timer@3", "sleeper B@4"}));
}

TEST_F(VirtualSchedulerTest, LoopThatSleepsAndWorksTicksOncePerIntervalInOneAdvance) {
    std::atomic<int> ticks{0};
    std::jthread loop([&](std::stop_token stop) {
        try {
            for (;;) {
                scheduler.sleep(1s, stop);
                ++ticks;
                log.record("tick");
            }
        } catch (const CancellationError&) {
        }
    });
    ASSERT_TRUE(scheduler.waitForSleepers(1));

    scheduler.advance(5s);
    EXPECT_EQ(ticks.load(), 5);
    EXPECT_EQ(log.events(),
              (std::vector<std::string>{"tick@1", "tick@2", "tick@3", "tick@4", "tick@5"}));
    scheduler.advance(500ms);
    EXPECT_EQ(ticks.load(), 5);
    scheduler.advance(500ms);
    EXPECT_EQ(ticks.load(), 6);
    // A stop ends the sleep at once, with no time passing.
    loop.request_stop();
    loop.join();
    EXPECT_EQ(scheduler.sleeperCount(), 0u);
    EXPECT_EQ(ticks.load(), 6);
}

TEST_F(VirtualSchedulerTest, WokenThreadEndingOrBlockingElsewhereCountsAsSettled) {
    std::latch release(1);
    std::jthread ends([&] {
        scheduler.sleep(1s, {});
        log.record("ends");
    });
    std::jthread blocksOnLatch([&] {
        scheduler.sleep(2s, {});
        log.record("blocks");
        ThreadSettling::willBlock();
        release.wait();
    });
    ASSERT_TRUE(scheduler.waitForSleepers(2));
    scheduler.advance(3s);
    EXPECT_EQ(log.events(), (std::vector<std::string>{"ends@1", "blocks@2"}));
    release.count_down();
}

TEST_F(VirtualSchedulerTest, SleepReturnsAtOnceWhenDueAndThrowsWhenAlreadyStopped) {
    scheduler.sleep(0s, {});
    scheduler.sleepUntil(scheduler.now() - 1s, {});
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(scheduler.sleep(0s, stopped.get_token()), CancellationError);
    EXPECT_THROW(scheduler.sleep(1h, stopped.get_token()), CancellationError);
    EXPECT_EQ(scheduler.sleeperCount(), 0u);
}

TEST_F(VirtualSchedulerTest, StoppedSleeperLeavesTheQueue) {
    std::stop_source stop;
    std::atomic<bool> cancelled{false};
    std::jthread sleeper([&] {
        try {
            scheduler.sleep(1h, stop.get_token());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    stop.request_stop();
    sleeper.join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(scheduler.sleeperCount(), 0u);
    scheduler.advance(2h);  // nothing left to wake
    EXPECT_EQ(scheduler.now(), Instant{} + 2h);
}

TEST_F(VirtualSchedulerTest, WaitForSleepersGivesUpAfterItsLimit) {
    EXPECT_FALSE(scheduler.waitForSleepers(1, 1ms));
}

TEST(VirtualSchedulerStart, StartsAtTheGivenInstantAndDrivesAVirtualWallClock) {
    VirtualScheduler scheduler(Instant{} + 100s);
    VirtualWallClock wall(scheduler, Date(1000));
    EXPECT_EQ(scheduler.now(), Instant{} + 100s);
    EXPECT_EQ(wall.now(), Date(1000));
    scheduler.advance(1500ms);
    EXPECT_EQ(wall.now(), Date(1001.5));
    scheduler.advanceTo(Instant{} + 50s);  // never backwards
    EXPECT_EQ(scheduler.now(), Instant{} + 101500ms);
}

TEST_F(VirtualSchedulerTest, DeadlineStopsItsTokenAtTheMoment) {
    Deadline deadline(scheduler, 2s);
    EXPECT_EQ(deadline.instant(), Instant{} + 2s);
    EXPECT_EQ(deadline.remaining(), 2s);
    scheduler.advance(1s);
    EXPECT_FALSE(deadline.token().stop_requested());
    EXPECT_EQ(deadline.remaining(), 1s);
    scheduler.advance(1s);
    EXPECT_TRUE(deadline.token().stop_requested());
    EXPECT_TRUE(deadline.hasExpired());
    EXPECT_EQ(deadline.remaining(), 0s);
}

TEST_F(VirtualSchedulerTest, DeadlineFollowsItsParentWithoutExpiring) {
    std::stop_source parent;
    Deadline deadline(scheduler, 1h, parent.get_token());
    parent.request_stop();
    EXPECT_TRUE(deadline.token().stop_requested());
    EXPECT_FALSE(deadline.hasExpired());

    Deadline past(scheduler, scheduler.now() - 1s);
    EXPECT_TRUE(past.hasExpired());
    EXPECT_TRUE(past.token().stop_requested());
}

TEST_F(VirtualSchedulerTest, DeadlineCutsShortASleepAsCancellation) {
    std::atomic<bool> cancelled{false};
    Deadline deadline(scheduler, 5s);
    std::jthread sleeper([&] {
        try {
            scheduler.sleep(1h, deadline.token());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    scheduler.advance(5s);
    sleeper.join();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(deadline.hasExpired());
}

TEST(InstantArithmetic, InstantAfterSaturates) {
    VirtualScheduler scheduler(Instant{} + 1s);
    EXPECT_EQ(scheduler.instantAfter(MonotonicClock::Duration::max()), Instant::max());
    EXPECT_EQ(scheduler.instantAfter(2s), Instant{} + 3s);
}

// MARK: SystemScheduler (real time, but nothing here waits longer than a thread hand-off)

TEST(SystemSchedulerTest, StopEndsALongSleepWithCancellation) {
    SystemScheduler scheduler;
    std::stop_source stop;
    std::latch started(1);
    std::atomic<bool> cancelled{false};
    std::jthread sleeper([&] {
        started.count_down();
        try {
            scheduler.sleep(1h, stop.get_token());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    started.wait();
    stop.request_stop();
    sleeper.join();
    EXPECT_TRUE(cancelled);
}

TEST(SystemSchedulerTest, ShortSleepReturnsAndClockMovesForward) {
    SystemScheduler scheduler;
    const auto before = scheduler.now();
    scheduler.sleep(1ms, {});
    EXPECT_GE(scheduler.now() - before, 1ms);
}

TEST(SystemSchedulerTest, DueTimersRunInOrderOnTheWorkerThread) {
    SystemScheduler scheduler;
    std::mutex mutex;
    std::vector<int> order;
    std::latch bothRan(2);
    std::thread::id runner;
    // Both are due a moment from now, so both are queued before either is due: scheduled at the
    // present, the later one could already be due and run before the earlier one was queued.
    const auto at = scheduler.now() + 100ms;
    auto second = scheduler.schedule(at + 1us, [&] {
        std::lock_guard lock(mutex);
        order.push_back(2);
        bothRan.count_down();
    });
    auto first = scheduler.schedule(at, [&] {
        std::lock_guard lock(mutex);
        order.push_back(1);
        runner = std::this_thread::get_id();
        bothRan.count_down();
    });
    auto never = scheduler.scheduleAfter(1h, [&] { ADD_FAILURE() << "ran an hour early"; });
    bothRan.wait();
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_NE(runner, std::this_thread::get_id());
    EXPECT_TRUE(never.isPending());
    EXPECT_TRUE(never.cancel());
}

TEST(SystemSchedulerTest, CancelWaitsForARunningAction) {
    SystemScheduler scheduler;
    std::latch started(1);
    std::latch release(1);
    std::atomic<bool> finished{false};
    auto timer = scheduler.scheduleAfter(0s, [&] {
        started.count_down();
        release.wait();
        finished = true;
    });
    started.wait();
    std::atomic<bool> finishedWhenCancelReturned{false};
    std::jthread canceller([&] {
        EXPECT_FALSE(timer.cancel());
        finishedWhenCancelReturned = finished.load();
    });
    release.count_down();
    canceller.join();
    EXPECT_TRUE(finishedWhenCancelReturned);
}

TEST(SystemSchedulerTest, DroppingTheSchedulerDropsPendingTimers) {
    TimerHandle outliving;
    {
        SystemScheduler scheduler;
        outliving = scheduler.scheduleAfter(1h, [] { ADD_FAILURE() << "ran after its scheduler went"; });
    }
    EXPECT_FALSE(outliving.isPending());
    EXPECT_FALSE(outliving.cancel());
}

}  // namespace
}  // namespace daxel
