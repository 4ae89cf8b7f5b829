// Regular while a window is open, an accessory a main-actor turn after the last one closed.
#include "DaxelUI/MainWindow/Window/ActivationPolicyController.hpp"

#include <gtest/gtest.h>

#include <deque>

using namespace daxel::ui;

namespace {

class RecordingApplication final : public ApplicationActivating {
public:
    ActivationPolicy policy = ActivationPolicy::accessory;
    int sets = 0;
    int activations = 0;
    ActivationPolicy currentActivationPolicy() const override { return policy; }
    bool setActivationPolicy(ActivationPolicy p) override {
        policy = p;
        ++sets;
        return true;
    }
    void activate() override { ++activations; }
};

struct Bench {
    std::shared_ptr<RecordingApplication> app = std::make_shared<RecordingApplication>();
    std::deque<std::function<void()>> stored;
    std::vector<bool> changes;
    std::unique_ptr<ActivationPolicyController> controller;

    Bench() {
        controller = std::make_unique<ActivationPolicyController>(
            app, [this](std::function<void()> work) { stored.push_back(std::move(work)); });
        controller->onPolicyChange = [this](bool regular) { changes.push_back(regular); };
    }
    void runScheduled() {
        while (!stored.empty()) {
            auto work = std::move(stored.front());
            stored.pop_front();
            work();
        }
    }
};

}  // namespace

TEST(ActivationPolicy, theFirstWindowPromotesOnceAndEveryShowActivates) {
    Bench b;
    b.controller->windowWillShow("main");
    EXPECT_EQ(b.app->policy, ActivationPolicy::regular);
    EXPECT_EQ(b.changes, std::vector<bool>{true});
    b.controller->windowWillShow("chat");
    EXPECT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(b.app->activations, 2);
    EXPECT_TRUE(b.controller->isRegular());
    EXPECT_EQ(b.controller->registeredWindows(), (std::set<std::string>{"chat", "main"}));
}

TEST(ActivationPolicy, onlyTheLastCloseSchedulesTheDemotionWhichWaitsForItsTurn) {
    Bench b;
    b.controller->windowWillShow("main");
    b.controller->windowWillShow("chat");
    b.controller->windowDidClose("main");
    EXPECT_TRUE(b.stored.empty());
    b.controller->windowDidClose("chat");
    ASSERT_EQ(b.stored.size(), 1u);
    EXPECT_EQ(b.app->policy, ActivationPolicy::regular);
    b.runScheduled();
    EXPECT_EQ(b.app->policy, ActivationPolicy::accessory);
    EXPECT_EQ(b.changes, (std::vector<bool>{true, false}));
}

TEST(ActivationPolicy, aWindowShownBeforeTheDemotionRunsKeepsTheApplicationRegular) {
    Bench b;
    b.controller->windowWillShow("main");
    b.controller->windowDidClose("main");
    b.controller->windowWillShow("chat");
    b.runScheduled();
    EXPECT_EQ(b.app->policy, ActivationPolicy::regular);
    EXPECT_EQ(b.changes, std::vector<bool>{true});
}

TEST(ActivationPolicy, onlyTheLatestOfSeveralScheduledDemotionsActs) {
    Bench b;
    b.controller->windowWillShow("main");
    b.controller->windowDidClose("main");
    b.controller->windowWillShow("main");
    b.controller->windowDidClose("main");
    ASSERT_EQ(b.stored.size(), 2u);
    b.runScheduled();
    EXPECT_EQ(b.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(b.app->sets, 2);
}

TEST(ActivationPolicy, unknownOrRepeatedClosesDoNothingAndTwoShowsOfOneNameNeedOneClose) {
    Bench b;
    b.controller->windowDidClose("never");
    EXPECT_TRUE(b.stored.empty());
    b.controller->windowWillShow("main");
    b.controller->windowWillShow("main");
    b.controller->windowDidClose("main");
    EXPECT_EQ(b.stored.size(), 1u);
    b.controller->windowDidClose("main");
    EXPECT_EQ(b.stored.size(), 1u);
}

TEST(ActivationPolicy, aDemotionFindingTheApplicationAlreadyAnAccessorySetsNothing) {
    Bench b;
    b.controller->windowWillShow("main");
    b.controller->windowDidClose("main");
    b.app->policy = ActivationPolicy::accessory;
    const int sets = b.app->sets;
    b.runScheduled();
    EXPECT_EQ(b.app->sets, sets);
    EXPECT_EQ(b.changes, std::vector<bool>{true});
}

TEST(ActivationPolicy, workScheduledForAControllerThatIsGoneDoesNothing) {
    Bench b;
    b.controller->windowWillShow("main");
    b.controller->windowDidClose("main");
    b.controller.reset();
    b.runScheduled();
    EXPECT_EQ(b.app->policy, ActivationPolicy::regular);
}
