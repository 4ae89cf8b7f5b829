#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "TegloAudio/ASR/Shared/PunctuationCommitLayer.hpp"

namespace teglo {
namespace punctuation_commit_layer_tests {

using std::chrono::milliseconds;

class PunctuationCommitLayerTest : public ::testing::Test {
protected:
    std::shared_ptr<PunctuationCommitLayer> make(bool commitOnTimeout = true, std::set<std::string> marks = {".", "!", "?", "\u3002"}) {
        auto layer = PunctuationCommitLayer::make(0.8, std::move(marks), commitOnTimeout, scheduler, clock);
        layer->setUpdateCallback([this](const CommitLayerUpdate& update) { updates.push_back(update); });
        return layer;
    }
    void wait(int ms) { scheduler->advance(milliseconds(ms)); }

    std::shared_ptr<daxel::VirtualScheduler> scheduler = std::make_shared<daxel::VirtualScheduler>();
    std::shared_ptr<daxel::FixedWallClock> clock = std::make_shared<daxel::FixedWallClock>(daxel::Date(1000));
    std::vector<CommitLayerUpdate> updates;
};

std::optional<CommitReason> punctuation(const char* mark) { return CommitReasons::Punctuation{mark}; }

TEST_F(PunctuationCommitLayerTest, APartialTextCommitsUpToItsLastMarkAndKeepsTheRestAsGhostText) {
    struct Case {
        const char* text;
        const char* committed;
        const char* ghost;
        const char* total;
        std::optional<CommitReason> reason;
        bool timer;
    };
    const std::vector<Case> cases{
        {"Hello.", "Hello. ", "", "Hello. ", punctuation("."), false},
        {"Hello. How are", "Hello. ", "How are", "Hello. How are", punctuation("."), false},
        {"a.b", "a. ", "b", "a. b", punctuation("."), false},
        {"Hi. Bye! And", "Hi. Bye! ", "And", "Hi. Bye! And", punctuation("!"), false},
        // The white space after a mark is kept exactly; only an empty separator becomes a space.
        {"Done.  \n next", "Done.  \n ", "next", "Done.  \n next", punctuation("."), false},
        {"Why?   ", "Why?   ", "", "Why?   ", punctuation("?"), false},
        // A space carrying a combining mark is one white-space character.
        {"Done. \u0301x", "Done. \u0301", "x", "Done. \u0301x", punctuation("."), false},
        {"\u4f60\u597d\u3002\u518d\u89c1", "\u4f60\u597d\u3002 ", "\u518d\u89c1", "\u4f60\u597d\u3002 \u518d\u89c1", punctuation("\u3002"),
         false},
        // A full stop carrying a combining mark is another character, not a mark.
        {"a.\u0301b", "", "a.\u0301b", "a.\u0301b", std::nullopt, true},
        {"no marks here", "", "no marks here", "no marks here", std::nullopt, true},
        {"", "", "", "", std::nullopt, true},
    };
    for (const Case& c : cases) {
        updates.clear();
        const auto layer = make();
        const CommitLayerUpdate update = layer->processPartialText(c.text);
        EXPECT_EQ(update.committedText, c.committed) << c.text;
        EXPECT_EQ(update.ghostText, c.ghost) << c.text;
        EXPECT_EQ(update.totalText, c.total) << c.text;
        EXPECT_EQ(update.lastCommitReason, c.reason) << c.text;
        EXPECT_EQ(update.timestamp, daxel::Date(1000));
        EXPECT_EQ(layer->hasPendingTimer(), c.timer) << c.text;
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(updates[0], update);
    }
}

TEST_F(PunctuationCommitLayerTest, QuietGhostTextIsCommittedOnTimeoutOnlyWhenAskedAndOnlyByTheNewestTimer) {
    auto layer = make();
    layer->processPartialText("Hello.");
    layer->processPartialText("Hi");
    wait(799);
    EXPECT_EQ(updates.size(), 2u);
    clock->advance(1);
    wait(1);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[2], (CommitLayerUpdate{"Hello. Hi", "", "Hello. Hi", CommitReasons::DebounceTimeout{}, daxel::Date(1001)}));
    EXPECT_FALSE(layer->hasPendingTimer());

    // Two texts less than the timeout apart: only the second one's timer commits.
    updates.clear();
    layer->processPartialText("and");
    wait(500);
    layer->processPartialText("and then");
    wait(500);
    EXPECT_EQ(updates.size(), 2u);
    wait(300);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[2].committedText, "Hello. Hi and then");  // one space: the committed text ended in a letter
    EXPECT_EQ(updates[2].lastCommitReason, (std::optional<CommitReason>(CommitReasons::DebounceTimeout{})));
    wait(5000);
    EXPECT_EQ(updates.size(), 3u);

    auto patient = make(false);
    updates.clear();
    patient->processPartialText("waiting");
    wait(5000);
    EXPECT_EQ(updates.size(), 1u);
    EXPECT_EQ(patient->manualCommit().committedText, "waiting");
}

TEST_F(PunctuationCommitLayerTest, EndOfUtteranceAndManualCommitsJoinTheGhostTextAndAlwaysReport) {
    auto layer = make();
    const auto empty = layer->processEOU();
    EXPECT_EQ(empty, (CommitLayerUpdate{"", "", "", CommitReasons::EndOfUtterance{}, daxel::Date(1000)}));
    layer->processPartialText("Hello world");
    const auto ended = layer->processEOU();
    EXPECT_EQ(ended.committedText, "Hello world");
    EXPECT_FALSE(layer->hasPendingTimer());
    // The total text puts nothing between the two parts; the commit adds one space.
    EXPECT_EQ(layer->processPartialText("next").totalText, "Hello worldnext");
    const auto manual = layer->manualCommit();
    EXPECT_EQ(manual, (CommitLayerUpdate{"Hello world next", "", "Hello world next", CommitReasons::ManualCommit{}, daxel::Date(1000)}));
    const auto again = layer->manualCommit();
    EXPECT_EQ(again.committedText, "Hello world next");
    EXPECT_EQ(updates.size(), 6u);  // every call reported, the empty commits too
}

TEST_F(PunctuationCommitLayerTest, ResetEmptiesEverythingAndCancelsThePendingTimer) {
    auto layer = make();
    layer->processPartialText("One. two");
    layer->processPartialText("three");
    EXPECT_TRUE(layer->hasPendingTimer());
    layer->reset();
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[2], (CommitLayerUpdate{"", "", "", std::nullopt, daxel::Date(1000)}));
    wait(2000);
    EXPECT_EQ(updates.size(), 3u);

    // A timer outliving its layer does nothing.
    layer->processPartialText("orphan");
    layer.reset();
    wait(2000);
    EXPECT_EQ(updates.size(), 4u);
}

TEST(PunctuationCommitLayer, TimeoutsWithoutADefinedTimerAreRefused) {
    for (const double timeout : {-0.1, std::nan(""), std::numeric_limits<double>::infinity(), 1e10})
        EXPECT_THROW(PunctuationCommitLayer::make(timeout, {"."}, true), std::invalid_argument) << timeout;
    for (const double timeout : {0.0, 0.8, 9e9}) EXPECT_NO_THROW(PunctuationCommitLayer::make(timeout, {"."}, true)) << timeout;
}

}  // namespace punctuation_commit_layer_tests
}  // namespace teglo
