#include <gtest/gtest.h>

#include <vector>

#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxAlignmentAnalyzer.hpp"

namespace teglo {
namespace chatterbox_alignment_tests {

constexpr int64_t kEos = 6;

/// A row over `context` positions with weight 1 at `column` (absolute).
std::vector<float> peakAt(int64_t column, int64_t context = 64) {
    std::vector<float> row(static_cast<std::size_t>(context), 0.0f);
    row[static_cast<std::size_t>(column)] = 1.0f;
    return row;
}

std::vector<float> stepOnce(ChatterboxAlignmentAnalyzer& analyzer, const std::vector<std::vector<float>>& rows,
                            std::optional<int32_t> token = std::nullopt) {
    std::vector<float> logits(8, 0.5f);
    analyzer.step(logits, rows, token);
    return logits;
}

TEST(ChatterboxAlignmentAnalyzer, AcceptsOnlyJumpsBetweenMinusFourAndSeven) {
    struct Case { int64_t to; int64_t expected; };
    for (const auto& c : std::vector<Case>{{16, 16}, {17, 10}, {6, 10}, {7, 7}, {10, 10}}) {
        ChatterboxAlignmentAnalyzer analyzer(4, 4 + 40, kEos);
        analyzer.currFramePos = 39;  // every column keeps its weight
        analyzer.textPosition = 10;
        stepOnce(analyzer, {peakAt(4 + c.to)});
        EXPECT_EQ(analyzer.textPosition, c.expected) << c.to;
    }
}

TEST(ChatterboxAlignmentAnalyzer, FirstStepKeepsOnlyColumnZero) {
    ChatterboxAlignmentAnalyzer analyzer(2, 22, kEos);
    const auto logits = stepOnce(analyzer, {peakAt(2 + 5), peakAt(2 + 9)});
    ASSERT_EQ(analyzer.alignment.size(), 2u);
    for (const auto& row : analyzer.alignment) EXPECT_EQ(row, std::vector<float>(20, 0.0f));
    EXPECT_EQ(analyzer.textPosition, 0);
    EXPECT_EQ(logits[kEos], -32768.0f);
    EXPECT_EQ(analyzer.currFramePos, 1);
}

TEST(ChatterboxAlignmentAnalyzer, SuppressesStopUntilNearTheEndThenCompletes) {
    ChatterboxAlignmentAnalyzer analyzer(0, 20, kEos);
    analyzer.currFramePos = 19;
    for (int64_t position = 0; position <= 17; ++position) {
        const auto logits = stepOnce(analyzer, {peakAt(position)});
        EXPECT_EQ(logits[kEos], position < 17 ? -32768.0f : 0.5f) << position;
        EXPECT_EQ(analyzer.complete, position >= 17) << position;
    }
    EXPECT_EQ(analyzer.completedAt, std::optional<int64_t>(18));
}

TEST(ChatterboxAlignmentAnalyzer, ShortTextsAreNeverSuppressed) {
    ChatterboxAlignmentAnalyzer analyzer(0, 5, kEos);
    EXPECT_EQ(stepOnce(analyzer, {peakAt(0), peakAt(0)})[kEos], 0.5f);
}

TEST(ChatterboxAlignmentAnalyzer, LongTailAfterCompletionForcesTheStop) {
    ChatterboxAlignmentAnalyzer analyzer(0, 20, kEos);
    analyzer.currFramePos = 19;
    analyzer.textPosition = 17;
    stepOnce(analyzer, {peakAt(17)});  // completion: no rows after it yet
    ASSERT_TRUE(analyzer.complete);
    for (int row = 1; row <= 5; ++row) {
        const auto logits = stepOnce(analyzer, {peakAt(19)});
        if (row < 5) {
            EXPECT_EQ(logits[0], 0.5f) << row;
        } else {
            EXPECT_EQ(logits, (std::vector<float>{-32768, -32768, -32768, -32768, -32768, -32768, 32768, -32768}));
        }
    }
}

TEST(ChatterboxAlignmentAnalyzer, ReturningToEarlierTextAfterCompletionForcesTheStop) {
    ChatterboxAlignmentAnalyzer analyzer(0, 20, kEos);
    analyzer.currFramePos = 19;
    analyzer.textPosition = 17;
    stepOnce(analyzer, {peakAt(17)});
    std::vector<float> logits;
    for (int row = 0; row < 6; ++row) logits = stepOnce(analyzer, {peakAt(3)});  // sum of maxima 6 > 5
    EXPECT_EQ(logits[kEos], 32768.0f);
}

TEST(ChatterboxAlignmentAnalyzer, TwoEqualTokensInARowForceTheStopAndWinOverSuppression) {
    ChatterboxAlignmentAnalyzer analyzer(0, 20, kEos);
    EXPECT_EQ(stepOnce(analyzer, {peakAt(0), peakAt(0)}, 100)[kEos], -32768.0f);
    EXPECT_EQ(stepOnce(analyzer, {peakAt(0)}, 7)[kEos], -32768.0f);
    const auto logits = stepOnce(analyzer, {peakAt(0)}, 7);  // cur < S − 3 too: the forced stop wins
    EXPECT_EQ(logits[kEos], 32768.0f);
    EXPECT_EQ(logits[0], -32768.0f);
    // The memory keeps the last eight tokens.
    for (int32_t t = 0; t < 10; ++t) stepOnce(analyzer, {peakAt(0)}, t);
    EXPECT_EQ(analyzer.generatedTokens, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace chatterbox_alignment_tests
}  // namespace teglo
