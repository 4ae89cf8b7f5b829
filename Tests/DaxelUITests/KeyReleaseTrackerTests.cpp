#include "DaxelUI/Input/KeyReleaseTracker.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace daxel;
using namespace daxel::ui;
using namespace std::chrono_literals;

struct KeyReleaseTrackerTest : ::testing::Test {
    ManualMainActor main;
    VirtualScheduler scheduler;
    KeyReleaseTracker tracker{main, scheduler, 10s};

    /// Starts a wait; the optional fills in once the waiter is resumed and the queue drained.
    std::shared_ptr<std::optional<bool>> wait(KeyReleaseTracker::Keys keys) {
        auto result = std::make_shared<std::optional<bool>>();
        tracker.waitForRelease(std::move(keys), [result](bool released) { *result = released; });
        return result;
    }
};

TEST_F(KeyReleaseTrackerTest, waitsForKeysNotHeldEndAtOnce) {
    tracker.keyDown(49);
    auto empty = wait({});
    auto other = wait({12, 13});
    // No suspension: the answer is there before the main actor runs anything.
    EXPECT_EQ(*empty, true);
    EXPECT_EQ(*other, true);
    EXPECT_EQ(main.pending(), 0u);
}

TEST_F(KeyReleaseTrackerTest, releasesEachWaiterWhenTheLastOfItsKeysGoesUp) {
    for (uint16_t k : {1, 2, 3}) tracker.keyDown(k);
    auto first = wait({1});
    auto second = wait({2});
    auto both = wait({2, 3});

    tracker.keyUp(2);
    main.drain();
    EXPECT_FALSE(first->has_value());
    EXPECT_EQ(*second, true);
    EXPECT_FALSE(both->has_value());

    tracker.keyUp(7);  // never recorded: harmless
    tracker.keyUp(3);
    main.drain();
    EXPECT_EQ(*both, true);
    EXPECT_FALSE(first->has_value());
    EXPECT_TRUE(tracker.isHeld(1));
}

TEST_F(KeyReleaseTrackerTest, resumingOnlySchedulesTheCaller) {
    tracker.keyDown(1);
    auto result = wait({1});
    tracker.keyUp(1);
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(main.drain(), 1u);
    EXPECT_EQ(*result, true);
}

TEST_F(KeyReleaseTrackerTest, aMissedKeyUpEndsTheWaitWithFalseAfterTheTimeout) {
    tracker.keyDown(58);
    tracker.keyDown(49);
    tracker.keyDown(3);
    auto result = wait({58, 49});

    scheduler.advance(9s);
    main.drain();
    EXPECT_FALSE(result->has_value());

    scheduler.advance(1s);
    main.drain();
    EXPECT_EQ(*result, false);
    EXPECT_FALSE(tracker.isHeld(58));
    EXPECT_FALSE(tracker.isHeld(49));
    EXPECT_TRUE(tracker.isHeld(3));  // not waited for, not forgotten
}

TEST_F(KeyReleaseTrackerTest, aReleasedWaiterIsNotExpiredLater) {
    tracker.keyDown(1);
    auto result = wait({1});
    tracker.keyUp(1);
    main.drain();
    tracker.keyDown(1);
    scheduler.advance(11s);
    main.drain();
    EXPECT_EQ(*result, true);
    EXPECT_TRUE(tracker.isHeld(1));
}

TEST_F(KeyReleaseTrackerTest, resetReleasesEveryWaiterWithFalse) {
    for (uint16_t k : {1, 2, 3}) tracker.keyDown(k);
    auto a = wait({1});
    auto b = wait({2});
    auto c = wait({1, 3});
    tracker.reset();
    main.drain();
    EXPECT_EQ(*a, false);
    EXPECT_EQ(*b, false);
    EXPECT_EQ(*c, false);
    for (uint16_t k : {1, 2, 3}) EXPECT_FALSE(tracker.isHeld(k));
    // Their timers find nothing.
    scheduler.advance(20s);
    EXPECT_EQ(main.drain(), 0u);
}

TEST(KeyReleaseTrackerLifetime, aTimerOutlivingItsTrackerDoesNothing) {
    ManualMainActor main;
    VirtualScheduler scheduler;
    bool called = false;
    {
        KeyReleaseTracker tracker(main, scheduler, 10s);
        tracker.keyDown(1);
        tracker.waitForRelease({1}, [&](bool) { called = true; });
    }
    scheduler.advance(10s);
    main.drain();
    EXPECT_FALSE(called);
}
