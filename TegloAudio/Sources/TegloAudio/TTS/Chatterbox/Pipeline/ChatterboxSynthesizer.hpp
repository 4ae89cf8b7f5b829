#pragma once
// One multilingual Chatterbox request from text to 24 kHz samples: language check, punctuation
// normalisation and tokenisation; a guided, alignment-checked and sampled speech-token decode
// on a stateful language model; flow matching to a mel spectrogram and vocoding with seeded
// noise. The caller's lock (the manager's) is held while the synthesizer works and let go while
// a model predicts.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxModels.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxSynthesisResult.hpp"
#include "TegloAudio/TTS/Shared/PredictionIsolation.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo {

using ChatterboxIsolation = PredictionIsolation;

class ChatterboxSynthesizer {
public:
    using Result = ChatterboxSynthesisResult;
    struct Generation {
        std::vector<int32_t> speechTokens;
        int64_t sampledCount = 0;
        double prefillSeconds = 0;
        double decodeSeconds = 0;
    };
    struct Sampling {
        float cfgWeight;
        float temperature;
        float repetitionPenalty;
        float minP;
        float topP;
    };

    explicit ChatterboxSynthesizer(ChatterboxModels models) : models(std::move(models)) {}

    /// `isolation`: the lock under which this work runs between predictions (the manager's).
    Result synthesize(std::string_view text, std::string_view language, float cfgWeight, float temperature,
                      float repetitionPenalty, float minP, float topP, uint64_t seed,
                      daxel::FifoMutex* isolation = nullptr) const;

    static int32_t sample(std::vector<float>& logits, const std::vector<int32_t>& generated, float temperature,
                          float repetitionPenalty, float minP, float topP, SplitMix64& rng);

    /// guided = cond + w (cond − uncond) over the first 8194 values of each row.
    static std::vector<float> guide(const std::vector<float>& logits, float cfgWeight);
    std::shared_ptr<MLMultiArray> buildPrefillEmbeds(const std::vector<int32_t>& textIds) const;
    void seedState(MLState& state, const MLMultiArray& kvK, const MLMultiArray& kvV) const;
    static std::vector<std::vector<float>> prefillAlignRows(const std::vector<float>& alignAttn, int64_t contextLen);
    void fillStepEmbeds(MLMultiArray& embeds, int32_t token, int64_t step) const;
    static std::vector<float> decodeAlignRow(const std::vector<float>& alignAttn, int64_t contextLen);

    /// Text ids (start and stop included) to speech tokens.
    Generation generate(const std::vector<int32_t>& textIds, const Sampling& sampling, SplitMix64& rng,
                        ChatterboxIsolation& isolation) const;
    /// The flow's "mel" for the voice's prompt tokens followed by `speechTokens`.
    std::shared_ptr<MLMultiArray> runFlow(const std::vector<int32_t>& speechTokens, SplitMix64& rng,
                                          ChatterboxIsolation& isolation) const;
    /// Samples of the new mel frames, trimmed to melFrames × 480, silenced and faded in.
    std::vector<float> runVocoder(const MLMultiArray& mel, int64_t melFrames, SplitMix64& rng,
                                  ChatterboxIsolation& isolation) const;

    ChatterboxModels models;
};

}  // namespace teglo
