#include <gtest/gtest.h>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManagerTokenProcessing.hpp"
#include "TegloAudio/ASR/Parakeet/TokenDeduplication/SequenceMatcher.hpp"

namespace teglo {
namespace {

using namespace AsrTokenProcessing;
const auto equal = [](char a, char b) { return a == b; };
std::vector<char> seq(const char* s) { return std::vector<char>(s, s + std::char_traits<char>::length(s)); }

TEST(SequenceMatcherTest, SuffixPrefixAndBoundedSearches) {
    using SM = SequenceMatch;
    EXPECT_EQ(SequenceMatcher::findSuffixPrefixMatch(seq("abc"), seq("bcd"), 5, equal), (SM{1, 0, 2}));
    EXPECT_EQ(SequenceMatcher::findSuffixPrefixMatch(seq("abc"), seq("cde"), 5, equal), std::nullopt);
    EXPECT_EQ(SequenceMatcher::findSuffixPrefixMatch(seq("abc"), seq("bcd"), 1, equal), std::nullopt);
    EXPECT_EQ(SequenceMatcher::findSuffixPrefixMatch(seq("aaa"), seq("aaab"), 5, equal), (SM{0, 0, 3}));

    EXPECT_EQ(SequenceMatcher::findBoundedSubstringMatch(seq("xyab"), seq("qab"), 4, 0, equal), std::nullopt);
    EXPECT_EQ(SequenceMatcher::findBoundedSubstringMatch(seq("xyab"), seq("qab"), 4, 1, equal), std::nullopt);
    EXPECT_EQ(SequenceMatcher::findBoundedSubstringMatch(seq("xyab"), seq("qab"), 4, 2, equal), (SM{2, 1, 2}));
    // A longer run at a later left start wins over a shorter earlier one.
    EXPECT_EQ(SequenceMatcher::findBoundedSubstringMatch(seq("abzzcde"), seq("cdeab"), 7, 5, equal), (SM{4, 0, 3}));
    // Only the last maxSearchLength elements of previous may start a run.
    auto early = SequenceMatcher::findBoundedSubstringMatch(seq("pqrstuvwxyzABCDEFGHI"), seq("pqr"), 15, 5, equal);
    EXPECT_EQ(early, std::nullopt);

    EXPECT_EQ(SequenceMatcher::findLongestCommonSubsequence(seq("ab"), seq("ba"), equal), (std::vector<SM>{{1, 0, 1}}));
    EXPECT_TRUE(SequenceMatcher::findLongestCommonSubsequence(seq("ab"), seq(""), equal).empty());
    EXPECT_EQ(SequenceMatcher::findLongestCommonSubsequence(seq("axbc"), seq("abyc"), equal),
              (std::vector<SM>{{0, 0, 1}, {2, 1, 1}, {3, 3, 1}}));
}

TEST(TokenProcessingTest, Confidence) {
    testing::LogCapture logs;
    AppLogger logger("ASR");
    EXPECT_EQ(calculateConfidence(2, true, {0.9f, 0.9f}, logger), 0.1f);
    EXPECT_EQ(calculateConfidence(3, false, {0.9f, 0.9f}, logger), 0.5f);
    EXPECT_EQ(logs.log->messagesContaining("Expected token confidences but got none - this should not happen").size(), 1u);
    EXPECT_EQ(calculateConfidence(2, false, {0.05f, 0.05f}, logger), 0.1f);
    EXPECT_EQ(calculateConfidence(2, false, {1.2f, 1.0f}, logger), 1.0f);
    EXPECT_FLOAT_EQ(calculateConfidence(2, false, {0.5f, 0.7f}, logger), 0.6f);
}

TEST(TokenProcessingTest, TimingsFromFrames) {
    const std::unordered_map<int, std::string> vocabulary{{1, "\u2581hi"}, {2, "s"}};
    testing::ScopedEnvironment unset;
    unset.set("TDT_EMISSION_DELAY_FRAMES", nullptr);
    auto plain = createTokenTimings({1, 2}, {10, 12}, {0.9f, 0.8f}, {}, vocabulary);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_DOUBLE_EQ(plain[0].startTime, 0.72);
    EXPECT_DOUBLE_EQ(plain[0].endTime, 0.88);
    EXPECT_DOUBLE_EQ(plain[1].startTime, 0.88);
    EXPECT_DOUBLE_EQ(plain[1].endTime, 0.96);
    EXPECT_EQ(plain[0].token, " hi");
    EXPECT_EQ(plain[1].confidence, 0.8f);

    auto timed = createTokenTimings({1, 2}, {10, 12}, {0.9f, 0.8f}, {3, 0}, vocabulary);
    EXPECT_DOUBLE_EQ(timed[0].endTime, 0.96);
    EXPECT_DOUBLE_EQ(timed[1].endTime, 0.96);

    auto sorted = createTokenTimings({2, 9, 1}, {20, 5, 5}, {1, 1, 1}, {}, vocabulary);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].token, "token_9");
    EXPECT_EQ(sorted[1].tokenId, 1);
    EXPECT_DOUBLE_EQ(sorted[0].endTime, sorted[0].startTime + 0.08);  // its neighbour starts at the same frame
    EXPECT_EQ(createTokenTimings({1, 2}, {1}, {1, 1}, {}, vocabulary).size(), 0u);
    EXPECT_EQ(createTokenTimings({1, 2}, {1, 2}, {1, 1}, {1}, vocabulary).size(), 1u);

    struct Case {
        std::optional<std::string> value;
        double startOfZero;
        double startOfTen;
    } cases[] = {
        {std::nullopt, 0.0, 0.72}, {"0", 0.0, 0.8}, {"abc", 0.0, 0.72}, {" 2 ", 0.0, 0.72},
        {"", 0.0, 0.72},           {"+2", 0.0, 0.64}, {"-1", 0.08, 0.88}, {"99999999999999999999", 0.0, 0.72},
    };
    for (const Case& c : cases) {
        testing::ScopedEnvironment delay;
        delay.set("TDT_EMISSION_DELAY_FRAMES", c.value ? c.value->c_str() : nullptr);
        auto t = createTokenTimings({1, 2}, {0, 10}, {1, 1}, {}, vocabulary);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_DOUBLE_EQ(t[0].startTime, c.startOfZero) << c.value.value_or("(unset)");
        EXPECT_DOUBLE_EQ(t[1].startTime, c.startOfTen) << c.value.value_or("(unset)");
    }
}

TEST(TokenProcessingTest, OverlapDeduplication) {
    testing::LogCapture logs;
    AppLogger logger("ASR");
    using D = Deduplication;
    struct Case {
        const char* name;
        std::vector<int64_t> previous, current;
        std::optional<std::vector<int64_t>> previousTimes, currentTimes;
        D expected;
    } cases[] = {
        {"exact overlap", {5, 6, 7, 8}, {7, 8, 9}, std::nullopt, std::nullopt, {{9}, 2}},
        {"timestamps too far apart", {5, 6, 7, 8}, {7, 8, 9}, std::vector<int64_t>{0, 10, 20, 30},
         std::vector<int64_t>{60, 70, 80}, {{7, 8, 9}, 0}},
        {"repeated punctuation", {5, 7883}, {7883, 4}, std::nullopt, std::nullopt, {{4}, 1}},
        {"a block after a stray token", {1, 2, 3, 4}, {9, 3, 4, 5}, std::nullopt, std::nullopt, {{5}, 3}},
        {"one token is never enough", {1, 2}, {2, 3}, std::nullopt, std::nullopt, {{2, 3}, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(removeDuplicateTokenSequence(c.previous, c.current, 4, c.previousTimes, c.currentTimes, 25, std::nullopt,
                                               20, logger),
                  c.expected)
            << c.name;
    EXPECT_FALSE(logs.log->messagesContaining("Found exact suffix-prefix overlap of length 2").empty());
    EXPECT_FALSE(logs.log->messagesContaining("Found duplicate sequence length=2 at currStart=1 (boundarySearch=20)").empty());
}

}  // namespace
}  // namespace teglo
