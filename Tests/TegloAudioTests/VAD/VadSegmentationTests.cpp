#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/VAD/VadManager.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;
using Ranges = std::vector<std::pair<int64_t, int64_t>>;
constexpr int64_t B = 4096;

// A detector whose probability is the first new sample of the block.
std::shared_ptr<MLModel> echoingDetector(testing::ScriptedModelSet& models, const fs::path& folder) {
    const MLModelDescription description{
        {feature("audio_input", DT::float32, {1, 4160}), feature("hidden_state", DT::float32, {1, 128}),
         feature("cell_state", DT::float32, {1, 128})},
        {feature("vad_output", DT::float32, {1, 1}), feature("new_hidden_state", DT::float32, {1, 128}),
         feature("new_cell_state", DT::float32, {1, 128})}};
    return models.load(folder, ModelNames::VAD::sileroVadFile, description, [](const MLArrayMap& in) {
        return MLArrayMap{{"vad_output", testing::scalarArray((*in.at("audio_input"))[64], DT::float32, {1, 1})},
                          {"new_hidden_state", in.at("hidden_state")},
                          {"new_cell_state", in.at("cell_state")}};
    });
}

VadSegmentationConfig configWith(double minSilence, double maxSpeech, double padding, double minSpeech = 0.15, bool useMax = true) {
    return VadSegmentationConfig(minSpeech, minSilence, maxSpeech, padding, 0.3f, std::nullopt, 0.15f, 0.098, useMax);
}

TEST(VadSegmentationConfig, DefaultsGiveTheDocumentedCountsAndThresholds) {
    const auto config = VadSegmentationConfig::default_();
    EXPECT_EQ(config.minSpeechSamples(), 2400);
    EXPECT_EQ(config.minSilenceSamples(), 12000);
    EXPECT_EQ(config.paddingSamples(), 1600);
    EXPECT_EQ(config.minSilenceAtMaxSpeechSamples(), 1568);
    EXPECT_EQ(config.maxSpeechSamples(), 216704);
    EXPECT_FLOAT_EQ(config.speechThreshold(0.85f), 0.85f);
    EXPECT_FLOAT_EQ(config.effectiveNegativeThreshold(0.85f), 0.7f);
    EXPECT_FLOAT_EQ(config.effectiveNegativeThreshold(0.1f), 0.01f);

    const VadSegmentationConfig explicitSilence(0.15, 0.75, 14, 0.1, 0.3f, 0.5f, 0.15f, 0.098, true);
    EXPECT_FLOAT_EQ(explicitSilence.speechThreshold(0.85f), 0.65f);
    EXPECT_FLOAT_EQ(explicitSilence.effectiveNegativeThreshold(0.85f), 0.5f);
    const VadSegmentationConfig nearOne(0.15, 0.75, 14, 0.1, 0.3f, 0.95f, 0.15f, 0.098, true);
    EXPECT_FLOAT_EQ(nearOne.speechThreshold(0.85f), 1.0f);
    EXPECT_FALSE(configWith(0.75, std::numeric_limits<double>::infinity(), 0.1).maxSpeechSamples());
}

TEST(VadSegmentationConfig, RefusesValuesWithoutASampleCount) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double minSpeech, minSilence, maxSpeech, padding, minSilenceAtMax;
        float split;
        std::optional<float> negative;
    };
    const std::vector<Case> cases{
        {"NaN minimum silence", 0.15, nan, 14, 0.1, 0.098, 0.3f, std::nullopt},
        {"infinite minimum silence", 0.15, inf, 14, 0.1, 0.098, 0.3f, std::nullopt},
        {"negative padding", 0.15, 0.75, 14, -0.1, 0.098, 0.3f, std::nullopt},
        {"zero maximum speech", 0.15, 0.75, 0, 0.1, 0.098, 0.3f, std::nullopt},
        {"NaN maximum speech", 0.15, 0.75, nan, 0.1, 0.098, 0.3f, std::nullopt},
        {"huge minimum speech", 1e300, 0.75, 14, 0.1, 0.098, 0.3f, std::nullopt},
        {"split threshold below 0", 0.15, 0.75, 14, 0.1, 0.098, -0.1f, std::nullopt},
        {"negative threshold above 1", 0.15, 0.75, 14, 0.1, 0.098, 0.3f, 1.5f},
        {"NaN minimum silence at maximum speech", 0.15, 0.75, 14, 0.1, nan, 0.3f, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_THROW(VadSegmentationConfig(c.minSpeech, c.minSilence, c.maxSpeech, c.padding, c.split, c.negative, 0.15f,
                                           c.minSilenceAtMax, true),
                     std::invalid_argument)
            << c.name;
    EXPECT_NO_THROW(VadSegmentationConfig(0, 0, inf, 0, 1.0f, 0.0f, 0.0f, 0, false));
}

TEST(VadStreaming, EventsFollowTheThresholdsAndThePendingSilence) {
    testing::TestAudioFolder folder;
    testing::ScriptedModelSet models;
    VadManager vad(VadConfig::default_(), echoingDetector(models, folder.path()));
    struct Event {
        size_t block;
        VadStreamEvent::Kind kind;
        int64_t sample;
    };
    using K = VadStreamEvent::Kind;
    struct Case {
        const char* name;
        std::vector<float> blocks;
        std::vector<Event> events;
    };
    const std::vector<Case> cases{
        {"start on the first block, end on the fourth quiet block", {0.9f, 0.1f, 0.1f, 0.1f, 0.1f}, {{0, K::speechStart, 0}, {4, K::speechEnd, 5696}}},
        {"start one block in", {0.1f, 0.9f, 0.9f}, {{1, K::speechStart, 2496}}},
        {"a block between the thresholds keeps the silence pending",
         {0.9f, 0.6f, 0.5f, 0.75f, 0.5f},
         {{0, K::speechStart, 0}, {4, K::speechEnd, 5696}}},
        {"speech cancels the pending silence",
         {0.9f, 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f},
         {{0, K::speechStart, 0}, {7, K::speechEnd, 17984}}},
        {"quiet blocks before speech raise nothing", {0.1f, 0.1f, 0.8f, 0.1f}, {}},
        {"a second region starts after the end",
         {0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.95f},
         {{0, K::speechStart, 0}, {4, K::speechEnd, 5696}, {5, K::speechStart, 20480 - 1600}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = vad.makeStreamState();
        std::vector<Event> seen;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const auto result = vad.processStreamingChunk(std::vector<float>(B, c.blocks[i]), state);
            EXPECT_FLOAT_EQ(result.probability, c.blocks[i]);
            if (result.event) {
                EXPECT_FALSE(result.event->time);
                seen.push_back({i, result.event->kind, result.event->sampleIndex});
            }
            state = result.state;
        }
        EXPECT_EQ(state.processedSamples, static_cast<int64_t>(c.blocks.size()) * B);
        ASSERT_EQ(seen.size(), c.events.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].block, c.events[i].block) << i;
            EXPECT_EQ(seen[i].kind, c.events[i].kind) << i;
            EXPECT_EQ(seen[i].sample, c.events[i].sample) << i;
        }
    }
}

TEST(VadStreaming, EventTimesAreRoundedToTheAskedDecimals) {
    testing::TestAudioFolder folder;
    testing::ScriptedModelSet models;
    VadManager vad(VadConfig::default_(), echoingDetector(models, folder.path()));
    struct Case {
        int64_t eventSample;
        int resolution;
        double time;
    };
    for (const auto& c : {Case{24000, 1, 1.5}, Case{12345, 1, 0.8}, Case{12345, 3, 0.772}, Case{12345, 0, 1.0}}) {
        auto state = vad.makeStreamState();
        // The start lies one padding before the block's start.
        state.processedSamples = c.eventSample + 1600;
        const auto result = vad.processStreamingChunk(std::vector<float>(B, 0.9f), state, VadSegmentationConfig::default_(), true, c.resolution);
        ASSERT_TRUE(result.event);
        EXPECT_EQ(result.event->sampleIndex, c.eventSample);
        ASSERT_TRUE(result.event->time);
        EXPECT_DOUBLE_EQ(*result.event->time, c.time) << c.eventSample << " at " << c.resolution;
    }
    // Thresholds from an explicit silence threshold: 0.66 opens (>= 0.65), 0.55 is between.
    const VadSegmentationConfig explicitSilence(0.15, 0.0, 14, 0.1, 0.3f, 0.5f, 0.15f, 0.098, true);
    auto state = vad.makeStreamState();
    std::vector<bool> events;
    for (float p : {0.66f, 0.55f, 0.49f}) {
        const auto result = vad.processStreamingChunk(std::vector<float>(B, p), state, explicitSilence);
        events.push_back(result.event.has_value());
        state = result.state;
    }
    EXPECT_EQ(events, (std::vector<bool>{true, false, true}));
}

// Runs of n blocks of probability p.
std::vector<float> blocks(std::initializer_list<std::pair<float, int>> runs) {
    std::vector<float> out;
    for (const auto& [p, n] : runs) out.insert(out.end(), static_cast<size_t>(n), p);
    return out;
}

TEST(VadSegmentation, SampleRangesOfKnownProbabilityTracks) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<float> probabilities;
        int64_t length;
        VadSegmentationConfig config;
        Ranges expected;
    };
    const std::vector<Case> cases{
        {"480000 samples of speech are cut at blocks 53 and 107",
         blocks({{0.9f, 118}}),
         480000,
         VadSegmentationConfig::default_(),
         {{0, 53 * B + 1600}, {54 * B - 1600, 107 * B + 1600}, {108 * B - 1600, 480000}}},
        {"a single region grows by the padding on both sides",
         blocks({{0.1f, 4}, {0.9f, 3}, {0.1f, 5}}),
         12 * B,
         VadSegmentationConfig::default_(),
         {{4 * B - 1600, 7 * B + 1600}}},
        {"padding is clamped to the audio", blocks({{0.9f, 3}}), 3 * B - 100, VadSegmentationConfig::default_(), {{0, 3 * B - 100}}},
        {"regions closer than twice the padding meet halfway",
         blocks({{0.9f, 2}, {0.1f, 2}, {0.9f, 2}}),
         6 * B,
         configWith(0.1, 14, 0.3),
         {{0, 3 * B}, {3 * B, 6 * B}}},
        {"a region shorter than the minimum speech is dropped",
         blocks({{0.1f, 1}, {0.9f, 1}, {0.1f, 5}}),
         7 * B,
         configWith(0.75, 14, 0.1, 0.3),
         {}},
        {"no limit keeps long speech whole", blocks({{0.9f, 118}}), 480000, configWith(0.75, inf, 0.1), {{0, 480000}}},
        {"a long region is cut at a qualifying silence",
         blocks({{0.9f, 5}, {0.2f, 1}, {0.9f, 9}}),
         15 * B,
         configWith(0.75, 3, 0.1),
         {{0, 5 * B + 1600}, {6 * B - 1600, 15 * B}}},
        {"without a qualifying silence the longest one is taken",
         blocks({{0.9f, 2}, {0.5f, 2}, {0.9f, 2}, {0.5f, 1}, {0.9f, 8}}),
         15 * B,
         configWith(0.75, 3, 0.1),
         {{0, 2 * B + 1600}, {4 * B - 1600, 14 * B + 1600}}},
        {"or the most recent one when asked",
         blocks({{0.9f, 2}, {0.5f, 2}, {0.9f, 2}, {0.5f, 1}, {0.9f, 8}}),
         15 * B,
         configWith(0.75, 3, 0.1, 0.15, false),
         {{0, 6 * B + 1600}, {7 * B - 1600, 15 * B}}},
        {"silence only", blocks({{0.1f, 10}}), 10 * B, VadSegmentationConfig::default_(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VadSegmentation::detectSpeechSampleRanges(c.probabilities, c.length, 0.85f, c.config), c.expected) << c.name;
}

TEST(VadSegmentation, SegmentsFromResultsAreTimesOfTheRanges) {
    VadManager vad(VadConfig::default_(), std::shared_ptr<MLModel>());
    std::vector<VadResult> results(118);
    for (auto& r : results) r.probability = 0.9f;
    const auto segments = vad.segmentSpeech(results, 480000);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0], (VadSegment{0.0, (53.0 * B + 1600) / 16000}));
    EXPECT_EQ(segments[2].endSample(16000), 480000);
    EXPECT_NEAR(static_cast<double>(segments[1].sampleCount(16000)), 53.0 * B + 3200, 1.0);
    EXPECT_TRUE(vad.segmentSpeech({}, 480000).empty());
    EXPECT_TRUE(vad.segmentSpeech(results, 0).empty());
}

TEST(VadSegmentation, SegmentAudioCutsTheSamplesOfEachRegion) {
    testing::TestAudioFolder folder;
    testing::ScriptedModelSet models;
    VadManager vad(VadConfig::default_(), echoingDetector(models, folder.path()));
    std::vector<float> samples;
    for (float p : blocks({{0.1f, 4}, {0.9f, 3}, {0.1f, 5}})) samples.insert(samples.end(), B, p);
    const auto segments = vad.segmentSpeech(std::span<const float>(samples));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].startSample(16000), 4 * B - 1600);
    const auto audio = vad.segmentSpeechAudio(samples);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(static_cast<int64_t>(audio[0].size()), segments[0].sampleCount(16000));
    EXPECT_NEAR(static_cast<double>(audio[0].size()), 3.0 * B + 3200, 1.0);
    EXPECT_EQ(audio[0].front(), 0.1f);
    EXPECT_EQ(audio[0][1601], 0.9f);
}

}  // namespace
}  // namespace teglo
