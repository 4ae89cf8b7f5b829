#pragma once
// One LuxTTS pass: the prompt's loudness and log-mel frames, the text encoder's token
// embeddings spread over the frames, four anchored Euler steps of the flow-matching decoder from
// seeded noise, and the vocoder of the smallest bucket that holds the generated frames.

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsModelStore.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsSolver.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

class LuxTtsSynthesizer {
public:
    explicit LuxTtsSynthesizer(std::shared_ptr<LuxTtsModelStore> store);

    /// The target ids spoken at 48 kHz in the voice of the 24 kHz prompt, whose transcript the
    /// prompt ids are. Every failure is a `LuxTtsError`; a stop on `token` before the pass throws
    /// its cancellation.
    LuxTtsSynthesisResult synthesize(const std::vector<int64_t>& promptTokenIds, const std::vector<int64_t>& textTokenIds,
                                     std::vector<float> promptAudio24k, float speed, uint64_t seed,
                                     std::stop_token token = {}) const;

    /// Copies rowCount rows of rowLength floats of `output` into `into`, row i at i × rowLength;
    /// a layout that cannot be read so throws `inferenceFailed` for `stage`.
    static void copyRows(const MLMultiArray& output, float* into, int64_t rowCount, int64_t rowLength,
                         const std::string& stage);

private:
    AppLogger logger_;
    std::shared_ptr<LuxTtsModelStore> store_;
};

}  // namespace teglo
