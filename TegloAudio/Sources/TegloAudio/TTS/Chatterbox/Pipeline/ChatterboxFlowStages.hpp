#pragma once
// The flow and vocoder stages both Chatterbox engines share, sized by their token bucket F and
// mel bucket M: the voice's prompt tokens and the speech tokens become a mel spectrogram (two
// frames a token) from seeded noise, and the new frames become 24 kHz samples from seeded phases
// and noise, trimmed to length and faded in.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "TegloAudio/TTS/Chatterbox/Assets/ChatterboxTables.hpp"
#include "TegloAudio/TTS/Shared/PredictionIsolation.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::ChatterboxFlowStages {

struct Buckets {
    int64_t tokens;     ///< F
    int64_t melFrames;  ///< M
};

/// The flow's "mel" for the voice's prompt tokens followed by `speechTokens`; 320 draws a token.
std::shared_ptr<MLMultiArray> runFlow(const MLModel& flow, const ChatterboxTables::Voice& voice, std::span<const int32_t> speechTokens,
                                      Buckets buckets, SplitMix64& rng, PredictionIsolation& isolation);
/// Samples of the `melFrames` new frames, trimmed to melFrames × 480, silenced and faded in. A
/// "mel" under 80 × M values is `processingFailed`.
std::vector<float> runVocoder(const MLModel& vocoder, const ChatterboxTables::Voice& voice, const MLMultiArray& mel,
                              int64_t melFrames, Buckets buckets, SplitMix64& rng, PredictionIsolation& isolation);

}  // namespace teglo::ChatterboxFlowStages
