#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxFlowStages.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoConstants.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"

namespace teglo {
namespace chatterbox_nano_flow_tests {

namespace Contracts = SpeechTokenModelContracts;
using Capacity = ChatterboxNanoOutputCapacity;
using DT = MLMultiArrayDataType;

/// Flow and vocoder stand-ins at a capacity's windows: the flow's mel holds each frame's index
/// counted from the first new frame in every channel, the vocoder gives `samples` samples of
/// 1 + the mel value of their frame and keeps its phases and its mel's first value.
struct NanoStages {
    NanoStages(Capacity capacity, int64_t samples, int64_t melShortfall = 0)
        : buckets{flowTokenBucket(capacity), melFrameBucket(capacity)} {
        const int64_t m = buckets.melFrames;
        auto flowDescription = Contracts::nanoFlow(buckets.tokens, m, DT::float32);
        flowDescription.outputs[0].multiArrayConstraint.shape = {1, 80, m - melShortfall};
        flow = testing::functionModel(flowDescription, [m, melShortfall](const MLArrayMap& in) {
            const int64_t q = static_cast<int64_t>((*in.at("prompt_len"))[0]);
            const int64_t frames = m - melShortfall;
            auto mel = MLMultiArray::make({1, 80, frames}, DT::float32);
            auto* v = static_cast<float*>(mel->dataPointer());
            for (int64_t c = 0; c < 80; ++c)
                for (int64_t f = 0; f < frames; ++f) v[c * frames + f] = static_cast<float>(f - 2 * q);
            return MLArrayMap{{"mel", mel}};
        });
        auto vocoderDescription = Contracts::nanoVocoder(m, DT::float32);
        vocoder = testing::functionModel(vocoderDescription, [this, samples](const MLArrayMap& in) {
            const auto& mel = *in.at("mel");
            phases.clear();
            for (int64_t h = 0; h < 9; ++h) phases.push_back(static_cast<float>((*in.at("phase_vec"))[h]));
            firstFrame = static_cast<float>(mel[0]);
            auto audio = MLMultiArray::make({1, samples}, DT::float32);
            for (int64_t i = 0; i < samples; ++i) (*audio)[i] = 1 + mel[i / 480];
            return MLArrayMap{{"audio", audio}};
        });
        voice.promptTokens = {7, 8};
        voice.promptFeat = {4, 80, std::vector<float>(320, 0.5f)};
        voice.embedding = std::vector<float>(192, 0.1f);
    }

    std::vector<float> speak(const std::vector<int32_t>& tokens, uint64_t seed = 3) {
        SplitMix64 rng(seed);
        PredictionIsolation isolation(nullptr);
        const auto mel = ChatterboxFlowStages::runFlow(*flow, voice, tokens, buckets, rng, isolation);
        return ChatterboxFlowStages::runVocoder(*vocoder, voice, *mel, 2 * static_cast<int64_t>(tokens.size()), buckets, rng,
                                                isolation);
    }

    ChatterboxFlowStages::Buckets buckets;
    std::unique_ptr<MLModel> flow, vocoder;
    ChatterboxTables::Voice voice;
    std::vector<float> phases;
    float firstFrame = -1;
};

TEST(ChatterboxNanoFlowStages, BothCapacitiesGiveTwoFramesATokenSilencedAndFadedIn) {
    const std::vector<int32_t> tokens{11, 12, 13, 4299, 4299, 4299};
    std::vector<float> standardSamples;
    for (const auto capacity : {Capacity::standard, Capacity::extended}) {
        NanoStages stages(capacity, vocoderSampleWindow(capacity));
        const auto samples = stages.speak(tokens);
        ASSERT_EQ(samples.size(), 12u * 480) << daxel::enumText(capacity);
        for (std::size_t i = 0; i < 480; ++i) ASSERT_EQ(samples[i], 0.0f) << i;
        EXPECT_EQ(samples[480], 0.0f) << "the fade starts at 0";
        EXPECT_LT(samples[700], 2.0f);
        EXPECT_FLOAT_EQ(samples[959], 2.0f) << "and reaches the frame's value (1 + frame 1)";
        EXPECT_EQ(stages.firstFrame, 0.0f) << "the vocoder's mel starts at the first new frame";
        EXPECT_EQ(stages.phases[0], 0.0f);
        for (std::size_t h = 1; h < 9; ++h) EXPECT_LE(std::abs(stages.phases[h]), 3.1415925f) << h;
        if (standardSamples.empty()) {
            standardSamples = samples;
        } else {
            EXPECT_EQ(samples, standardSamples) << "the same tokens give the same samples";
        }
    }
}

TEST(ChatterboxNanoFlowStages, ShortVocoderOutputsKeepTheirLengthAndAShortMelIsRefused) {
    struct Case { int64_t samples; std::size_t length; };
    for (const auto& c : std::vector<Case>{{5000, 5000}, {300, 300}, {700, 700}}) {
        NanoStages stages(Capacity::standard, c.samples);
        const auto samples = stages.speak({11, 12, 13, 14, 15, 16});
        ASSERT_EQ(samples.size(), c.length);
        EXPECT_EQ(*std::max_element(samples.begin(), samples.begin() + std::min<std::ptrdiff_t>(480, c.samples)), 0.0f);
    }
    NanoStages stages(Capacity::extended, 960000, 1);
    try {
        stages.speak({11});
        FAIL() << "copied from outside the mel";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.errorDescription(), "Chatterbox synthesis failed: flow output mel holds 159920 values, fewer than 160000");
    }
}

}  // namespace chatterbox_nano_flow_tests
}  // namespace teglo
