#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace daxel::ui;

TEST(Observed, notifiesOnlyOnARealChange) {
    Observed<std::string> title("Idle");
    std::vector<std::string> seen;
    auto observation = title.observe([&](const std::string& value) { seen.push_back(value); });
    EXPECT_FALSE(title.set("Idle"));
    EXPECT_TRUE(title.set("Capturing"));
    EXPECT_FALSE(title.set("Capturing"));
    observation.cancel();
    title.set("Paused");
    EXPECT_EQ(seen, std::vector<std::string>{"Capturing"});
    EXPECT_EQ(*title, "Paused");
}

TEST(Observed, anObserverMayDropAnotherWhileBeingTold) {
    Observed<int> value(0);
    int secondCalls = 0;
    Observation second;
    auto first = value.observe([&](int) { second.cancel(); });
    second = value.observe([&](int) { ++secondCalls; });
    value.set(1);
    value.set(2);
    EXPECT_EQ(secondCalls, 0);
}

TEST(ManualMainActor, blockingCallsContinueOnTheMainActor) {
    ManualMainActor main;
    std::thread::id ranOn;
    std::thread::id continuedOn;
    std::optional<int> result;
    main.runBlocking<int>(
        [&] {
            ranOn = std::this_thread::get_id();
            return 42;
        },
        [&](int value) {
            continuedOn = std::this_thread::get_id();
            EXPECT_TRUE(main.isMain());
            result = value;
        });
    std::exception_ptr error;
    main.runBlocking([] { throw std::runtime_error("no disk"); }, [] { FAIL(); },
                     [&](std::exception_ptr e) { error = e; });
    main.drainUntilIdle();
    EXPECT_EQ(result, 42);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(continuedOn, std::this_thread::get_id());
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

TEST(ManualMainActor, postedWorkRunsInOrderOnlyWhenDrained) {
    ManualMainActor main;
    std::vector<int> order;
    main.post([&] {
        order.push_back(1);
        main.post([&] { order.push_back(3); });
    });
    main.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(main.drain(), 3u);
    EXPECT_EQ(order, (std::vector{1, 2, 3}));
}
