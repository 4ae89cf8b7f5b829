#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelPipeline/Intake/FocusedFieldTracker.hpp"

namespace daxel {
namespace {

CaptureObservation typed(const std::string& window, const std::string& text, double at) {
    CaptureObservation o;
    o.observedAt = Date(at);
    o.app = AppIdentity{"com.chat", "Chat", std::nullopt};
    o.windowTitle = window;
    o.focusedFieldText = text;
    return o;
}

class FocusedFieldTrackerTest : public ::testing::Test {
protected:
    FocusedFieldTracker tracker;

    std::vector<std::string> observe(const CaptureObservation& o) {
        std::vector<std::string> texts;
        for (const auto& d : tracker.observe(o, ContextKey(o.app, o.windowTitle, o.url))) texts.push_back(d.text);
        return texts;
    }
    using Texts = std::vector<std::string>;
};

TEST_F(FocusedFieldTrackerTest, OpensGrowsAndFinishesADraft) {
    const std::string nineteen(19, 'a');
    EXPECT_EQ(observe(typed("A", nineteen, 0)), Texts{});
    EXPECT_TRUE(tracker.drafts.empty());
    EXPECT_EQ(observe(typed("A", nineteen + "a", 1)), Texts{});
    EXPECT_EQ(observe(typed("A", "", 2)), Texts{nineteen + "a"});
    EXPECT_EQ(observe(typed("A", "  Hello Bob, see you soon \n", 10)), Texts{});
    EXPECT_EQ(observe(typed("A", "Hello Bob, see you soon at noon", 20)), Texts{});
    EXPECT_EQ(observe(typed("A", "Hello Bob, see you soon at", 30)), Texts{});  // deleted from the end
    ASSERT_EQ(tracker.drafts.size(), 1u);
    const FocusedFieldDraft& draft = tracker.drafts.begin()->second;
    EXPECT_EQ(draft.text, "Hello Bob, see you soon at");
    EXPECT_EQ(draft.firstSeenAt, Date(10));
    EXPECT_EQ(draft.lastSeenAt, Date(30));
    // A correction in the middle keeps most words; an unrelated text finishes the draft.
    EXPECT_EQ(observe(typed("A", "Hello Rob, see you soon at", 40)), Texts{});
    EXPECT_EQ(observe(typed("A", "Quarterly numbers attached here", 50)), Texts{"Hello Rob, see you soon at"});
    EXPECT_EQ(tracker.drafts.begin()->second.text, "Quarterly numbers attached here");
    // The field emptied (the message was sent).
    EXPECT_EQ(observe(typed("A", "", 60)), Texts{"Quarterly numbers attached here"});
    EXPECT_TRUE(tracker.drafts.empty());
}

TEST_F(FocusedFieldTrackerTest, OtherContextsAndIdleDraftsFinish) {
    observe(typed("A", "A draft in the first window", 0));
    EXPECT_EQ(tracker.finishOtherContexts(ContextKey(AppIdentity{"x", "X", std::nullopt}, "Other", std::nullopt),
                                          Date(5))
                  .size(),
              1u);  // a dropped observation of another window
    observe(typed("A", "A draft in the first window", 10));
    EXPECT_EQ(observe(typed("B", "Another draft, second window", 20)), Texts{"A draft in the first window"});
    // Idle for 600 s: finished by the next observation of its own window, and the same text opens
    // a new draft at once.
    EXPECT_EQ(observe(typed("B", "Another draft, second window", 620)), Texts{"Another draft, second window"});
    ASSERT_EQ(tracker.drafts.size(), 1u);
    EXPECT_EQ(tracker.drafts.begin()->second.firstSeenAt, Date(620));
    EXPECT_EQ(observe(typed("B", "Another draft, second window!", 1219)), Texts{});
}

TEST_F(FocusedFieldTrackerTest, FinishAllOldestFirst) {
    tracker.drafts[ContextKey(AppIdentity{"a", "A", std::nullopt}, "One", std::nullopt)] =
        FocusedFieldDraft{"ten", {}, Date(600), Date(600)};
    tracker.drafts[ContextKey(AppIdentity{"b", "B", std::nullopt}, "Two", std::nullopt)] =
        FocusedFieldDraft{"nine fifty-eight", {}, Date(480), Date(500)};
    const auto all = tracker.finishAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].text, "nine fifty-eight");
    EXPECT_TRUE(tracker.drafts.empty());
}

TEST(FocusedFieldContinuationTest, PrefixesAndWordOverlap) {
    struct Case {
        const char* before;
        const char* after;
        bool continues;
    } cases[] = {
        {"Hello Bob", "hello  bob, how are you", true},
        {"Hello Bob, how are you", "Hello Bob", true},
        {"one two three four", "one two five four", true},     // 3 of 5 words
        {"one two three four", "one six seven eight", false},  // 1 of 7
        {"same", "same", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FocusedFieldTracker::isContinuation(c.before, c.after), c.continues) << c.before << " / " << c.after;
}

}  // namespace
}  // namespace daxel
