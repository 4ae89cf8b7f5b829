#include <gtest/gtest.h>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"

namespace teglo {
namespace {

using Decision = ChunkProcessor::ChunkStartDecision;

/// A square wave of amplitude `level` (mean square level²) with the given sample ranges set to
/// other amplitudes.
struct Region {
    int64_t begin, end;
    float level;
};
std::vector<float> squareWave(int64_t count, float level, std::vector<Region> regions = {}) {
    std::vector<float> samples(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) samples[static_cast<size_t>(i)] = (i % 2 ? -level : level);
    for (const Region& r : regions)
        for (int64_t i = r.begin; i < std::min(r.end, count); ++i) samples[static_cast<size_t>(i)] = (i % 2 ? -r.level : r.level);
    return samples;
}

ChunkProcessor processorOver(std::vector<float> samples) {
    return ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(std::move(samples)));
}

TEST(WindowLayoutTest, LayoutAndStride) {
    ChunkProcessor processor = processorOver({});
    EXPECT_EQ(processor.chunkLayout(false, AsrModelVersion::v3), (ChunkProcessor::Layout{239360, 207360, 0, 0}));
    EXPECT_EQ(processor.chunkLayout(true, AsrModelVersion::v3), (ChunkProcessor::Layout{238080, 206080, 1280, 0}));
    EXPECT_EQ(processor.chunkLayout(true, std::nullopt), (ChunkProcessor::Layout{238080, 206080, 1280, 0}));
    processor.noMelWarmupPrefixFrames = 2;
    EXPECT_EQ(processor.chunkLayout(false, AsrModelVersion::v3).warmupPrefixSamples, 2560);
    EXPECT_EQ(processor.chunkLayout(false, AsrModelVersion::v2).warmupPrefixSamples, 0);
    EXPECT_EQ(processor.chunkLayout(true, AsrModelVersion::v3).warmupPrefixSamples, 0);
    // An overlap longer than half the window is cut to half the window, in whole frames.
    processor.overlapSeconds = 10;
    EXPECT_EQ(processor.strideSamples(239360), 239360 - 119040);
    EXPECT_EQ(processor.strideSamples(1280), 1280);
}

TEST(WindowLayoutTest, SpeechEndCountsBackInBlocksFromTheEnd) {
    struct Case {
        std::vector<float> samples;
        int64_t end;
    } cases[] = {
        {squareWave(10000, 0, {{0, 1000, 0.5f}}), 1040},        // the first block is [0, 1,040)
        {std::vector<float>(1000000, 0.0f), 1000000},           // no speech: up to the end
        {squareWave(10000, 0, {{8000, 8001, 0.1f}}), 8720},     // block [7,440, 8,720) holds it
        {squareWave(10000, 0.0006f), 10000},                    // above the level everywhere
        {squareWave(10000, 0.00049f, {{0, 100, 0.5f}}), 1040},  // just below does not
        {{}, 0},
    };
    for (auto& c : cases) EXPECT_EQ(processorOver(c.samples).speechEndSamples(), c.end) << c.samples.size();
}

TEST(WindowLayoutTest, RegularAndSilenceAlignedStarts) {
    const int64_t stride = 207360;
    EXPECT_EQ(processorOver(std::vector<float>(3 * stride, 0.0f)).regularChunkStarts(stride),
              (std::vector<Decision>{{0, false}, {stride, false}, {2 * stride, false}}));
    for (int64_t count : {int64_t{1}, stride}) {
        ChunkProcessor short_ = processorOver(std::vector<float>(static_cast<size_t>(count), 0.3f));
        EXPECT_EQ(short_.regularChunkStarts(stride), (std::vector<Decision>{{0, false}}));
        EXPECT_EQ(short_.silenceAlignedChunkStarts(239360, stride, true), (std::vector<Decision>{{0, false}}));
    }
    // Silence: every score is 0, so the lowest counted frame of the wide search wins.
    EXPECT_EQ(processorOver(std::vector<float>(1000000, 0.0f)).silenceAlignedChunkStarts(239360, stride, true),
              (std::vector<Decision>{{0, false}, {143360, false}, {350720, false}, {558080, false}, {765440, false}}));
}

TEST(WindowLayoutTest, QuietPointsAndTheWarmupPrefix) {
    const int64_t frame = 1280;
    const int64_t stride = 207360;  // grid target frame 162
    struct Case {
        const char* name;
        int64_t total;
        std::vector<Region> regions;
        bool canUseWarmup;
        Decision second;
    } cases[] = {
        // A short pit at frame 150 with sound right after it: warm-up wanted, but both boundaries
        // of the regular start are loud, so the regular start is kept.
        {"loud boundaries", 600000, {{149 * frame, 151 * frame, 0}}, true, {stride, false}},
        {"warm-up not allowed", 600000, {{149 * frame, 151 * frame, 0}}, false, {150 * frame, false}},
        // The far boundary lies past the end: the quiet point stands, with its warm-up.
        {"far past the end", 400000, {{149 * frame, 151 * frame, 0}}, true, {150 * frame, true}},
        // Silence for more than 0.2 s after the cut: no warm-up, the quiet point is used.
        {"long pit", 600000, {{149 * frame, 155 * frame, 0}}, true, {150 * frame, false}},
        // Equal lowest scores: the lowest frame wins.
        {"two pits", 600000, {{139 * frame, 141 * frame, 0}, {149 * frame, 151 * frame, 0}}, false, {140 * frame, false}},
        // Too shallow for the wide search, deep enough for the narrow one.
        {"narrow search", 600000, {{158 * frame, 160 * frame, 0.05f}}, true, {159 * frame, false}},
        // Too shallow for both: the grid target.
        {"no quiet point", 600000, {{158 * frame, 160 * frame, 0.07f}}, true, {stride, false}},
        // Uniform sound: no point is quiet, the grid target is used.
        {"uniform sound", 600000, {}, false, {stride, false}},
    };
    for (const Case& c : cases) {
        ChunkProcessor processor = processorOver(squareWave(c.total, 0.1f, c.regions));
        const auto starts = processor.silenceAlignedChunkStarts(239360, stride, c.canUseWarmup);
        ASSERT_GE(starts.size(), 2u) << c.name;
        EXPECT_EQ(starts[0], (Decision{0, false})) << c.name;
        EXPECT_EQ(starts[1], c.second) << c.name;
    }
}

TEST(WindowLayoutTest, MonotonicTimestamps) {
    std::vector<WindowToken> tokens{{1, 5, 0.9f, 1}, {2, 3, 0.8f, 2}, {3, 4, 0.7f, 0}, {4, 9, 0.6f, 1}};
    const auto raised = ChunkProcessor::enforceMonotonicTimestamps(tokens);
    std::vector<int64_t> times;
    for (const auto& t : raised) times.push_back(t.timestamp);
    EXPECT_EQ(times, (std::vector<int64_t>{5, 5, 5, 9}));
    EXPECT_EQ(raised[1].token, 2);
    EXPECT_EQ(raised[1].duration, 2);
    EXPECT_FLOAT_EQ(raised[2].confidence, 0.7f);
}

}  // namespace
}  // namespace teglo
