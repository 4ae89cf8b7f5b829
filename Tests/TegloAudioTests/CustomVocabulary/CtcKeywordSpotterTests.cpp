#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"

namespace teglo {
namespace {

using Spotter = CtcKeywordSpotter;
using Ranges = std::vector<std::pair<int64_t, int64_t>>;
constexpr float negInf = -std::numeric_limits<float>::infinity();

TEST(CtcKeywordSpotter, WindowsOfFifteenSecondsWithTwoSecondsOverlap) {
    const std::pair<int64_t, Ranges> cases[] = {
        {1, {{0, 1}}},
        {240000, {{0, 240000}}},
        {240001, {{0, 240000}, {208000, 240001}}},
        {500000, {{0, 240000}, {208000, 448000}, {416000, 500000}}},
    };
    for (const auto& [count, ranges] : cases) EXPECT_EQ(Spotter::windowRanges(count), ranges) << count;
}

TEST(CtcKeywordSpotter, PaddingFramesAreTrimmed) {
    const std::tuple<int64_t, int64_t, int64_t> cases[] = {
        {188, 16000, 13}, {188, 240000, 188}, {188, 1, 1}, {188, 239999, 188}, {0, 16000, 0}, {10, 0, 1},
    };
    for (const auto& [frames, samples, kept] : cases)
        EXPECT_EQ(Spotter::keptFrameCount(frames, samples), kept) << frames << " " << samples;
}

/// A window of `frames` rows over two classes, every row {a, b}, with its frame duration for 188
/// frames per 15 s.
Spotter::CtcLogProbResult window(size_t frames, float a, float b, int64_t framesPerWindow = 188) {
    const double duration = 240000.0 / static_cast<double>(framesPerWindow) / 16000.0;
    return {Spotter::LogProbs(frames, std::vector<float>{a, b}), duration, static_cast<int64_t>(frames), 0};
}

TEST(CtcKeywordSpotter, WindowsJoinWithTheOverlapAveragedInProbabilities) {
    const float la = std::log(0.2f), lb = std::log(0.6f);
    struct Case {
        int64_t framesPerWindow;
        size_t secondRows;
        size_t joined;
        size_t averagedRows;
    };
    const Case cases[] = {
        {188, 188, 188 + 188 - 25, 25},
        {187, 187, 187 + 187 - 24, 24},
        {188, 10, 188, 10},  // a short last window is averaged whole and adds nothing
    };
    for (const auto& c : cases) {
        const auto joined = Spotter::joinWindows(
            {window(static_cast<size_t>(c.framesPerWindow), la, la, c.framesPerWindow),
             window(c.secondRows, lb, negInf, c.framesPerWindow)},
            480000);
        ASSERT_EQ(joined.logProbs.size(), c.joined) << c.framesPerWindow;
        EXPECT_EQ(joined.totalFrames, static_cast<int64_t>(c.joined));
        EXPECT_EQ(joined.audioSamplesUsed, 480000);
        const size_t first = static_cast<size_t>(c.framesPerWindow) - c.averagedRows;
        EXPECT_FLOAT_EQ(joined.logProbs[first - 1][0], la);
        EXPECT_NEAR(std::exp(joined.logProbs[first][0]), 0.4, 1e-6);
        EXPECT_NEAR(std::exp(joined.logProbs[first][1]), 0.1, 1e-6);
        EXPECT_NEAR(std::exp(joined.logProbs[first + c.averagedRows - 1][0]), 0.4, 1e-6);
        if (c.joined > static_cast<size_t>(c.framesPerWindow)) {
            EXPECT_FLOAT_EQ(joined.logProbs.back()[0], lb);
        }
    }
    const auto both = Spotter::joinWindows({window(30, negInf, -1), window(30, negInf, -1)}, 1);
    EXPECT_EQ(both.logProbs[10][0], negInf);
    auto zero = window(5, 0, 0);
    zero.frameDuration = 0;
    EXPECT_TRUE(Spotter::joinWindows({zero, window(5, 0, 0)}, 10).logProbs.empty());
}

TEST(CtcKeywordSpotter, LogSoftmaxWithTemperatureAndBlankBias) {
    const Spotter::LogProbs logits = {{1, 2, 3}, {}, {0, 0, 0}};
    const auto plain = Spotter::applyLogSoftmax(logits, 2, 1, 0);
    double sum = 0;
    for (float v : plain[0]) sum += std::exp(v);
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_NEAR(plain[0][2] - plain[0][1], 1.0, 1e-6);
    EXPECT_TRUE(plain[1].empty());
    EXPECT_NEAR(plain[2][0], -std::log(3.0f), 1e-6);
    const auto warm = Spotter::applyLogSoftmax(logits, 2, 2, 0);
    EXPECT_NEAR(warm[0][2] - warm[0][1], 0.5, 1e-6);
    const auto biased = Spotter::applyLogSoftmax(logits, 2, 1, 0.5f);
    EXPECT_NEAR(biased[0][2], plain[0][2] - 0.5f, 1e-6);
    EXPECT_EQ(Spotter::applyLogSoftmax(logits, -1, 1, 0.5f), plain);
    EXPECT_EQ(Spotter::applyLogSoftmax(logits, 3, 1, 0.5f), plain);
}

TEST(CtcKeywordSpotter, ThresholdRelaxesForLongTerms) {
    const std::tuple<std::optional<float>, size_t, float> cases[] = {
        {-10.0f, 5, -12.0f}, {-10.0f, 3, -10.0f}, {-10.0f, 2, -10.0f}, {std::nullopt, 5, -15.0f},
        {std::nullopt, 2, -15.0f},
    };
    for (const auto& [minScore, n, expected] : cases) EXPECT_FLOAT_EQ(Spotter::threshold(minScore, n), expected) << n;
}

TEST(CtcKeywordSpotter, SpotsEveryTermWithTokensAndLongEnoughText) {
    // Classes 0 (blank) to 3; class 1 at frame 4, classes 2 then 3 at frames 8 and 9.
    Spotter::LogProbs lp(12, std::vector<float>{0, -30, -30, -30});
    lp[4] = {-30, 0, -30, -30};
    lp[8] = {-30, -30, 0, -30};
    lp[9] = {-30, -30, -30, 0};
    const CustomVocabularyContext vocabulary(
        {
            CustomVocabularyTerm("Teglo", std::nullopt, std::nullopt, std::vector<int64_t>{2, 3}),
            CustomVocabularyTerm("ab", std::nullopt, std::nullopt, std::vector<int64_t>{1}),
            CustomVocabularyTerm("Daxel", std::nullopt, std::nullopt, std::vector<int64_t>{2},
                                 std::vector<int64_t>{1}),
            CustomVocabularyTerm("Nothing"),
            CustomVocabularyTerm("Empty", std::nullopt, std::nullopt, std::vector<int64_t>{}),
        },
        0.5f, -12, 0.5f, 0.5f, 3);
    const Spotter spotter(CtcModels{}, 0);
    const auto result = spotter.spotKeywordsFromLogProbs(lp, 0.08, vocabulary, -5.0f);
    ASSERT_EQ(result.detections.size(), 2u);
    EXPECT_EQ(result.detections[0].term.text(), "Teglo");
    EXPECT_EQ(result.detections[0].startFrame, 8);
    EXPECT_EQ(result.detections[0].endFrame, 10);
    EXPECT_DOUBLE_EQ(result.detections[0].startTime, 0.64);
    EXPECT_DOUBLE_EQ(result.detections[0].endTime, 0.8);
    EXPECT_EQ(result.detections[0].totalFrames, 12);
    EXPECT_EQ(result.detections[1].term.text(), "Daxel");  // its CTC ids win over the given ones
    EXPECT_EQ(result.detections[1].startFrame, 4);
    EXPECT_EQ(result.totalFrames, 12);
    EXPECT_DOUBLE_EQ(result.frameDuration, 0.08);
    EXPECT_TRUE(spotter.spotKeywordsFromLogProbs({}, 0.08, vocabulary, std::nullopt).detections.empty());
}

TEST(CtcKeywordSpotter, ConstrainedSearchStaysInsideItsFrames) {
    Spotter::LogProbs lp(10, std::vector<float>{0, -30});
    lp[2] = {-30, -1};
    lp[7] = {-30, 0};
    const Spotter spotter(CtcModels{}, 0);
    struct Case {
        int64_t start, end;
        float score;
        int64_t from, to;
    };
    const Case cases[] = {
        {0, 100, 0, 7, 8},
        {0, 6, -1, 2, 3},
        {3, 6, -30, 3, 4},
        {-4, 3, -1, 2, 3},
    };
    for (const auto& c : cases) {
        const auto r = spotter.ctcWordSpotConstrained(lp, {1}, c.start, c.end);
        EXPECT_FLOAT_EQ(r.score, c.score) << c.start << "-" << c.end;
        EXPECT_EQ(r.startFrame, c.from) << c.start << "-" << c.end;
        EXPECT_EQ(r.endFrame, c.to) << c.start << "-" << c.end;
    }
    const auto none = spotter.ctcWordSpotConstrained(lp, {1}, -3, -3);
    EXPECT_EQ(none.score, negInf);
    EXPECT_EQ(none.startFrame, 0);
    EXPECT_EQ(none.endFrame, 0);
    EXPECT_EQ(spotter.ctcWordSpotConstrained(lp, {}, 0, 5).score, negInf);
    EXPECT_EQ(spotter.ctcWordSpotConstrained(lp, {1, 1, 1}, 0, 2).score, negInf);
}

}  // namespace
}  // namespace teglo
