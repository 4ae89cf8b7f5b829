#pragma once
// One Chatterbox Nano request from text to 24 kHz samples: punctuation clean-up and byte-level
// tokens, the prefill window check, sampled speech tokens under the capacity's budget, three
// silence tokens, then the flow and vocoder at the capacity's windows. One seeded generator
// feeds the token draws, the flow noise and the vocoder's phases and noise, in that order. The
// caller's lock (the manager's) is held while the synthesizer works and let go while a model
// predicts.

#include <cstdint>
#include <string_view>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxSynthesisResult.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoModels.hpp"

namespace teglo {

class ChatterboxNanoSynthesizer {
public:
    using Result = ChatterboxSynthesisResult;

    explicit ChatterboxNanoSynthesizer(ChatterboxNanoModels models) : models(std::move(models)) {}

    /// A text of more than 511 − C tokens (C the voice's conditioning rows) is `textTooLong`
    /// before any model runs. `isolation`: the lock under which this work runs between
    /// predictions (the manager's).
    Result synthesize(std::string_view text, float temperature, int64_t topK, float topP, float repetitionPenalty,
                      uint64_t seed, daxel::FifoMutex* isolation = nullptr) const;

    ChatterboxNanoModels models;
};

}  // namespace teglo
