#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcDPAlgorithm.hpp"

namespace teglo {
namespace {

using CtcDPAlgorithm::Detection;
using CtcDPAlgorithm::LogProbs;

/// T frames over classes 0 (blank), 1, 2, 3; every value `fill`, the blank `blank`.
LogProbs frames(size_t T, float fill, float blank) {
    LogProbs lp(T, std::vector<float>(4, fill));
    for (auto& f : lp) f[0] = blank;
    return lp;
}

TEST(CtcDPAlgorithm, OneTokenKeywordIsFoundAtItsFrameAndPeaksAtTheEndOfTheBlankPlateau) {
    LogProbs lp = frames(10, -100, 0);
    lp[5][1] = 0;
    const auto tables = CtcDPAlgorithm::fillDPTable(lp, {1}, 0);
    EXPECT_FLOAT_EQ(tables.dp[6][1], 0);
    EXPECT_EQ(tables.backtrack[6][1], 5);
    EXPECT_EQ(tables.lastMatch[6][1], 6);
    for (size_t r = 7; r <= 10; ++r) {
        EXPECT_FLOAT_EQ(tables.dp[r][1], 0) << r;
        EXPECT_EQ(tables.backtrack[r][1], 5) << r;
        EXPECT_EQ(tables.lastMatch[r][1], 6) << r;
    }
    EXPECT_EQ(CtcDPAlgorithm::ctcWordSpotMultiple(lp, {1}, -1, false, 0), (std::vector<Detection>{{0, 5, 6}}));
    // The low rows before the token form no peak of their own.
    EXPECT_EQ(CtcDPAlgorithm::ctcWordSpotMultiple(lp, {1}, -1000, false, 0).size(), 1u);
}

TEST(CtcDPAlgorithm, ScoresStartAndEndFollowTheKeywordShape) {
    // Class 1 is likely at frames 3 and 4, class 2 at frame 4; the blank is likely at frame 5, and
    // class 1 again at frame 6.
    LogProbs lp = frames(7, -50, -50);
    lp[3][1] = 0;
    lp[4][1] = 0;
    lp[4][2] = 0;
    lp[5][0] = 0;
    lp[6][1] = 0;
    struct Case {
        std::vector<int> keyword;
        size_t row;
        float dp;
        int start;
        int end;
    };
    const Case cases[] = {
        // Two different tokens in consecutive frames: the blank between them is skipped.
        {{1, 2}, 5, 0, 3, 5},
        // The same token twice needs a blank frame between its two emissions.
        {{1, 1}, 7, 0, 3, 7},
        // A wildcard takes the blank's frame 5 for nothing.
        {{1, -1, 1}, 7, 0, 3, 7},
    };
    for (const auto& c : cases) {
        const auto tables = CtcDPAlgorithm::fillDPTable(lp, c.keyword, 0);
        const size_t n = c.keyword.size();
        EXPECT_FLOAT_EQ(tables.dp[c.row][n], c.dp) << c.keyword.size();
        EXPECT_EQ(tables.backtrack[c.row][n], c.start) << c.keyword.size();
        EXPECT_EQ(tables.lastMatch[c.row][n], c.end) << c.keyword.size();
    }
    // Without the skip, [1, 1] cannot finish within the first five frames at a good score.
    EXPECT_LT(CtcDPAlgorithm::fillDPTable(lp, {1, 1}, 0).dp[5][2], -40);
}

TEST(CtcDPAlgorithm, ScoresAreAveragedOverTheNonWildcardTokens) {
    LogProbs lp = frames(6, -50, 0);
    lp[1][1] = -2;
    lp[3][2] = -6;
    EXPECT_EQ(CtcDPAlgorithm::nonWildcardCount({1, -1, 2, -1}), 2);
    const auto found = CtcDPAlgorithm::ctcWordSpotMultiple(lp, {1, -1, 2}, -10, false, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FLOAT_EQ(found[0].score, -4);  // (-2 + 0 - 6) / 2
    EXPECT_EQ(found[0].startFrame, 1);
    EXPECT_EQ(found[0].endFrame, 4);
    // A keyword of wildcards alone is divided by one.
    const auto wild = CtcDPAlgorithm::ctcWordSpotMultiple(frames(3, -4, -1), {-1, -1}, -10, false, 0);
    ASSERT_EQ(wild.size(), 1u);
    EXPECT_FLOAT_EQ(wild[0].score, -1);
}

TEST(CtcDPAlgorithm, EachPeakIsOneDetectionInFrameOrderAndTheThresholdFiltersThem) {
    LogProbs lp = frames(12, -30, 0);
    lp[2][1] = -1;
    lp[8][1] = -3;
    lp[9][0] = -30;  // ends the plateau after the second emission
    lp[10][0] = -30;
    lp[4][0] = -30;
    lp[5][0] = -30;
    const auto both = CtcDPAlgorithm::ctcWordSpotMultiple(lp, {1}, -5, false, 0);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].startFrame, 2);
    EXPECT_FLOAT_EQ(both[0].score, -1);
    EXPECT_EQ(both[1].startFrame, 8);
    EXPECT_FLOAT_EQ(both[1].score, -3);
    const auto strong = CtcDPAlgorithm::ctcWordSpotMultiple(lp, {1}, -2, false, 0);
    ASSERT_EQ(strong.size(), 1u);
    EXPECT_EQ(strong[0].startFrame, 2);
    EXPECT_TRUE(CtcDPAlgorithm::ctcWordSpotMultiple(lp, {1}, -0.5f, false, 0).empty());
}

TEST(CtcDPAlgorithm, DegenerateInputsFindNothing) {
    const LogProbs lp = frames(3, -1, -1);
    EXPECT_TRUE(CtcDPAlgorithm::ctcWordSpotMultiple(lp, {}, -100, false, 0).empty());
    EXPECT_TRUE(CtcDPAlgorithm::ctcWordSpotMultiple({}, {1}, -100, false, 0).empty());
    EXPECT_TRUE(CtcDPAlgorithm::ctcWordSpotMultiple(lp, {1, 2, 3, 1}, -1e30f, false, 0).empty());
    // An id beyond the row never matches.
    EXPECT_TRUE(CtcDPAlgorithm::ctcWordSpotMultiple(lp, {7}, -1e30f, false, 0).empty());
    EXPECT_EQ(CtcDPAlgorithm::fillDPTable(lp, {7}, 0).dp[3][1], std::numeric_limits<float>::lowest());
    // No frames: the single initial row.
    const auto empty = CtcDPAlgorithm::fillDPTable({}, {1}, 0);
    ASSERT_EQ(empty.dp.size(), 1u);
    EXPECT_FLOAT_EQ(empty.dp[0][0], 0);
}

TEST(CtcDPAlgorithm, ABlankIdOutsideTheRowMakesBlankFramesFree) {
    LogProbs lp = frames(5, -50, -9);
    lp[1][1] = -1;
    EXPECT_FLOAT_EQ(CtcDPAlgorithm::fillDPTable(lp, {1}, 9).dp[5][1], -1);
    EXPECT_FLOAT_EQ(CtcDPAlgorithm::fillDPTable(lp, {1}, 0).dp[5][1], -1 - 9 * 3);
}

TEST(CtcDPAlgorithm, MergingOverlapsKeepsTheStrongerStartAndTheLaterEnd) {
    struct Case {
        std::vector<Detection> in;
        std::vector<Detection> out;
    };
    const Case cases[] = {
        {{{-2.0f, 10, 20}, {-1.5f, 18, 25}}, {{-1.5f, 18, 25}}},
        {{{-1.0f, 10, 20}, {-1.0f, 18, 25}}, {{-1.0f, 10, 25}}},
        {{{-1.0f, 10, 30}, {-3.0f, 18, 25}}, {{-1.0f, 10, 30}}},
        {{{-1.0f, 10, 18}, {-3.0f, 18, 25}}, {{-1.0f, 10, 25}}},  // touching ends join
        {{{-1.0f, 10, 17}, {-3.0f, 18, 25}}, {{-1.0f, 10, 17}, {-3.0f, 18, 25}}},
        {{{-3.0f, 18, 25}, {-1.0f, 2, 5}}, {{-1.0f, 2, 5}, {-3.0f, 18, 25}}},  // sorted by start
        {{{-4.0f, 0, 5}, {-3.0f, 4, 9}, {-2.0f, 8, 12}}, {{-2.0f, 8, 12}}},
    };
    for (const auto& c : cases) EXPECT_EQ(CtcDPAlgorithm::mergeOverlapping(c.in), c.out);

    // Through the search: two overlapping emissions of the keyword become one.
    LogProbs lp = frames(8, -30, 0);
    lp[2][1] = -1;
    lp[3][0] = -30;
    lp[3][1] = -2;
    EXPECT_EQ(CtcDPAlgorithm::ctcWordSpotMultiple(lp, {1}, -5, true, 0).size(), 1u);
}

}  // namespace
}  // namespace teglo
