#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxFlowStages.hpp"

#include <algorithm>
#include <cmath>

#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxMLSupport.hpp"

namespace teglo::ChatterboxFlowStages {

namespace {

constexpr int64_t kHarmonics = 9;
constexpr int64_t kSamplesPerFrame = 480;

float* stageFloats(MLMultiArray& array) { return static_cast<float*>(array.dataPointer()); }

}  // namespace

std::shared_ptr<MLMultiArray> runFlow(const MLModel& flow, const ChatterboxTables::Voice& voice, std::span<const int32_t> speechTokens,
                                      Buckets buckets, SplitMix64& rng, PredictionIsolation& isolation) {
    const auto p = static_cast<int64_t>(voice.promptTokens.size());
    const int64_t n = p + static_cast<int64_t>(speechTokens.size());
    auto tokens = MLMultiArray::make({1, buckets.tokens}, MLMultiArrayDataType::int32);
    auto* ids = static_cast<int32_t*>(tokens->dataPointer());
    std::copy(voice.promptTokens.begin(), voice.promptTokens.end(), ids);
    std::copy(speechTokens.begin(), speechTokens.end(), ids + p);
    auto promptFeat = MLMultiArray::make({1, buckets.melFrames, 80}, MLMultiArrayDataType::float32);
    std::copy(voice.promptFeat.values.begin(), voice.promptFeat.values.end(), stageFloats(*promptFeat));
    auto embedding = MLMultiArray::make({1, 192}, MLMultiArrayDataType::float32);
    std::copy(voice.embedding.begin(), voice.embedding.end(), stageFloats(*embedding));
    auto z = MLMultiArray::make({1, 80, buckets.melFrames}, MLMultiArrayDataType::float32);
    float* noise = stageFloats(*z);
    for (int64_t channel = 0; channel < 80; ++channel)
        for (int64_t frame = 0; frame < 2 * n; ++frame)
            noise[channel * buckets.melFrames + frame] = static_cast<float>(rng.nextGaussian());
    const MLDictionaryFeatureProvider inputs(MLArrayMap{{"tokens", tokens},
                                                        {"token_len", ChatterboxMLSupport::int32Scalar(n)},
                                                        {"prompt_len", ChatterboxMLSupport::int32Scalar(p)},
                                                        {"prompt_feat", promptFeat},
                                                        {"embedding", embedding},
                                                        {"z", z}});
    const auto out = isolation.predicting([&] { return flow.prediction(inputs); });
    auto mel = out->multiArray("mel");
    if (!mel) throw ChatterboxError::processingFailed("flow output missing");
    return mel;
}

std::vector<float> runVocoder(const MLModel& vocoder, const ChatterboxTables::Voice& voice, const MLMultiArray& mel,
                              int64_t melFrames, Buckets buckets, SplitMix64& rng, PredictionIsolation& isolation) {
    const int64_t promptFrames = 2 * static_cast<int64_t>(voice.promptTokens.size());
    const auto flowMel = ChatterboxMLSupport::checkedFloatBuffer(mel, "flow", "mel", 80 * buckets.melFrames);
    auto vocoderMel = MLMultiArray::make({1, 80, buckets.melFrames}, MLMultiArrayDataType::float32);
    float* frames = stageFloats(*vocoderMel);
    for (int64_t channel = 0; channel < 80; ++channel)
        std::copy_n(flowMel.data() + channel * buckets.melFrames + promptFrames, melFrames,
                    frames + channel * buckets.melFrames);
    constexpr float pi = 3.1415925f;
    auto phases = MLMultiArray::make({1, kHarmonics, 1}, MLMultiArrayDataType::float32);
    for (int64_t h = 1; h < kHarmonics; ++h) {
        const float u = rng.nextUnitFloat();
        stageFloats(*phases)[h] = (u + u) * pi - pi;
    }
    const int64_t noiseLength = buckets.melFrames * kSamplesPerFrame;
    auto noise = MLMultiArray::make({1, kHarmonics, noiseLength}, MLMultiArrayDataType::float32);
    float* values = stageFloats(*noise);
    for (int64_t i = 0; i < kHarmonics * noiseLength; ++i) values[i] = static_cast<float>(rng.nextGaussian());
    const MLDictionaryFeatureProvider inputs(MLArrayMap{{"mel", vocoderMel}, {"phase_vec", phases}, {"noise", noise}});
    const auto out = isolation.predicting([&] { return vocoder.prediction(inputs); });
    const auto audio = out->multiArray("audio");
    if (!audio) throw ChatterboxError::processingFailed("vocoder output missing");
    auto samples = ChatterboxMLSupport::floatBuffer(*audio);
    const auto limit = static_cast<std::size_t>(melFrames * kSamplesPerFrame);
    if (samples.size() > limit) samples.resize(limit);
    const std::size_t frame = static_cast<std::size_t>(kSamplesPerFrame);
    std::fill_n(samples.begin(), std::min(samples.size(), frame), 0.0f);
    for (std::size_t i = 0; i < frame && frame + i < samples.size(); ++i)
        samples[frame + i] *= (std::cos(static_cast<float>(i) * pi / -479.0f + pi) + 1.0f) * 0.5f;
    return samples;
}

}  // namespace teglo::ChatterboxFlowStages
