#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "TegloAudio/TTS/LuxTts/LuxTtsContinuation.hpp"

namespace teglo {
namespace luxtts_continuation_tests {

namespace C = LuxTtsContinuation;
using Ids = std::vector<int64_t>;

std::vector<std::size_t> lengths(const std::vector<Ids>& spans) {
    std::vector<std::size_t> out;
    for (const auto& span : spans) out.push_back(span.size());
    return out;
}

Ids iota(int64_t count) {
    Ids ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), 100);
    return ids;
}

TEST(LuxTtsContinuation, SpanSizesFollowPromptRoomAndFrameBudget) {
    struct Case { int64_t frames, tokens; double speed; int64_t expected; };
    const Case cases[] = {
        {200, 50, 1.0, 102},   // 4 frames a token: the budget allows 117, the cap is 102
        {469, 50, 1.0, 49},    // 9.38 frames a token
        {469, 50, 2.0, 99},
        {100, 250, 1.0, 5},    // room beside the prompt: 255 - 250
        {0, 50, 1.0, 102},     // no estimate without frames
        {200, 0, 1.0, 102},
        {200, 50, 0.0, 102},
        {200, 300, 1.0, 1},    // never below one
        {5000, 10, 1.0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(C::maxSpanTokens(c.frames, c.tokens, c.speed), c.expected) << c.frames << " " << c.tokens << " " << c.speed;
}

TEST(LuxTtsContinuation, ChunksAreBalancedAndPreferBoundaries) {
    struct Case { int64_t count, maximum; C::IdSet boundaries; std::vector<std::size_t> expected; };
    const Case cases[] = {
        {10, 4, {}, {3, 4, 3}},
        {10, 4, {103}, {4, 3, 3}},        // the id at index 3 ends the first span
        {10, 4, {101, 103}, {2, 4, 4}},   // ends 2 and 4 are equally near the ideal 3: the earlier wins
        {4, 4, {}, {4}},
        {0, 4, {}, {}},
        {300, 102, {}, {100, 100, 100}},
        {7, 1, {}, {1, 1, 1, 1, 1, 1, 1}},
        {9, 8, {100}, {5, 4}},            // a boundary out of the window's reach is not taken
    };
    for (const auto& c : cases) {
        const auto ids = iota(c.count);
        const auto spans = C::chunks(ids, c.maximum, c.boundaries);
        EXPECT_EQ(lengths(spans), c.expected) << c.count << " by " << c.maximum;
        Ids joined;
        for (const auto& span : spans) joined.insert(joined.end(), span.begin(), span.end());
        EXPECT_EQ(joined, ids);
    }
}

TEST(LuxTtsContinuation, PausesThePunctuationAccountsFor) {
    // a, comma, space, b, full stop; the pause ids are comma and stop, space is a boundary too.
    const C::IdSet pauses{2, 5};
    const C::IdSet boundaries{2, 3, 5};
    struct Case { Ids span; int64_t expected; bool endsWithPause; };
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, 1, true},
        {{1, 2, 3, 4, 5, 3, 3}, 1, true},   // spaces after the stop are skipped
        {{1, 2, 4}, 1, false},
        {{1, 2, 4, 3}, 1, false},
        {{2, 3, 5}, 0, true},
        {{3, 3}, 0, false},
        {{}, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(C::expectedPauseCount(c.span, pauses, boundaries), c.expected) << c.span.size();
        EXPECT_EQ(C::endsWithPausePunctuation(c.span, pauses, boundaries), c.endsWithPause) << c.span.size();
    }
}

TEST(LuxTtsContinuation, TextPausePositionsAndTheirSpans) {
    struct Case { std::string text; std::vector<double> expected; };
    const Case cases[] = {
        {"a...b", {0.2}},
        {"(a)", {0.0, 2.0 / 3.0}},
        {"", {}},
        {"a\u2026b \u00ABc\u00BB", {1.0 / 7, 4.0 / 7, 6.0 / 7}},   // ellipsis and guillemets, one character each
        {"..", {}},
        {"....", {0.0}},                              // three dots, then one left over
        {"e\u0301 \"x\"", {0.4, 0.8}},                 // a combining accent is part of its character
        {"a, b. c!", {}},
    };
    for (const auto& c : cases) {
        const auto positions = C::textPausePositions(c.text);
        ASSERT_EQ(positions.size(), c.expected.size()) << c.text;
        for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_DOUBLE_EQ(positions[i], c.expected[i]) << c.text;
    }

    struct Allowance { std::vector<int64_t> lengths; std::vector<double> positions; std::vector<int64_t> expected; };
    const Allowance allowances[] = {
        {{3, 4, 3}, {0.2, 0.95}, {1, 0, 1}},
        {{0, 0}, {0.5}, {0, 0}},
        {{}, {0.5}, {}},
        {{3, 4, 3}, {0.3, 0.69, 0.7}, {0, 2, 1}},   // x = 3 is past the first span's end 3
        {{5}, {0.0, 0.99}, {2}},
    };
    for (const auto& a : allowances) EXPECT_EQ(C::spanPauseAllowances(a.lengths, a.positions), a.expected);
}

TEST(LuxTtsContinuation, PromptLengthIsFittedToWholeFrames) {
    struct Case { std::size_t count; int64_t frames; std::size_t expected; };
    const Case cases[] = {{300, 2, 512}, {600, 2, 512}, {512, 2, 512}, {10, 0, 0}, {10, -3, 0}};
    for (const auto& c : cases) {
        std::vector<float> samples(c.count, 0.5f);
        C::fitPromptLength(samples, c.frames);
        ASSERT_EQ(samples.size(), c.expected);
        if (c.count < c.expected) {
            EXPECT_EQ(samples[c.count - 1], 0.5f);
            EXPECT_EQ(samples[c.count], 0.0f);
        }
    }
}

TEST(LuxTtsContinuation, CrossfadeJoins) {
    struct Case { std::vector<float> output, slice; int64_t crossfade; std::vector<float> expected; };
    const Case cases[] = {
        {{1, 1, 1}, {0, 0, 0}, 3, {1, 0.5f, 0}},
        {{1, 1, 1}, {0, 0, 0}, 1, {1, 1, 0.5f, 0, 0}},
        {{1, 1, 1}, {0, 0, 0}, 0, {1, 1, 1, 0, 0, 0}},
        {{}, {0, 2}, 3, {0, 2}},
        {{1, 2}, {}, 3, {1, 2}},
        {{1, 1, 1, 1}, {0, 0}, 5, {1, 1, 1, 0}},   // limited by the slice
    };
    for (const auto& c : cases) {
        auto output = c.output;
        C::appendWithCrossfade(c.slice.data(), c.slice.size(), output, c.crossfade);
        EXPECT_EQ(output, c.expected) << c.crossfade;
    }
}

// Tones and digital silences on 10 ms windows of 48 kHz.
std::vector<float> toneAndSilence(std::initializer_list<std::pair<bool, int>> pieces) {
    std::vector<float> samples;
    for (const auto& [tone, ms] : pieces)
        for (int i = 0; i < ms * 48; ++i)
            samples.push_back(tone ? 0.5f * std::sin(0.07f * static_cast<float>(samples.size())) : 0.0f);
    return samples;
}

TEST(LuxTtsContinuation, SpeechRunsAndInnerPauses) {
    struct Case { std::vector<float> samples; std::vector<std::pair<int64_t, int64_t>> runs; int64_t pauses; };
    const Case cases[] = {
        {toneAndSilence({{true, 200}, {false, 100}, {true, 200}}), {{0, 20}, {30, 50}}, 1},
        {toneAndSilence({{true, 200}, {false, 60}, {true, 200}}), {{0, 20}, {26, 46}}, 0},
        {toneAndSilence({{true, 200}, {false, 80}, {true, 200}}), {{0, 20}, {28, 48}}, 1},
        {toneAndSilence({{true, 40}, {false, 200}, {true, 200}}), {{24, 44}}, 0},   // a 40 ms blip is no run
        {toneAndSilence({{false, 100}}), {}, 0},
        {toneAndSilence({{true, 200}, {false, 100}, {true, 100}, {false, 100}, {true, 100}}), {{0, 20}, {30, 40}, {50, 60}}, 2},
    };
    for (const auto& c : cases) {
        const auto speech = C::speechRuns(c.samples, 48000);
        EXPECT_EQ(speech.windowSize, 480);
        EXPECT_EQ(speech.runs, c.runs);
        EXPECT_EQ(C::innerPauseCount(speech, 48000), c.pauses);
    }

    std::vector<float> quietTail = toneAndSilence({{true, 100}});
    for (int i = 0; i < 4800; ++i) quietTail.push_back(0.5f * 0.005f);   // -46 dB below the peak: not speech
    EXPECT_EQ(C::speechRuns(quietTail, 48000).runs.size(), 1u);
    EXPECT_EQ(C::speechRuns(quietTail, 48000).runs.front().second, 10);

    EXPECT_EQ(C::speechRuns({}, 48000).windowSize, 1);
    EXPECT_EQ(C::speechRuns({1, 1}, 0).windowSize, 1);
    EXPECT_EQ(C::speechRuns(std::vector<float>(100, 0.5f), 48000).windowSize, 480) << "fewer samples than a window";
    EXPECT_TRUE(C::speechRuns(std::vector<float>(100, 0.5f), 48000).runs.empty());
}

}  // namespace luxtts_continuation_tests
}  // namespace teglo
