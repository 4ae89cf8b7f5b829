#pragma once
// One chunk of phoneme token ids to audio with the two Kestrin models: the text model predicts
// per token a duration in frames and two feature vectors; the durations, divided by the speed,
// become whole frame counts; the features are repeated frame by frame; the acoustic model
// renders 600 samples per frame from them and seeded Gaussian noise. Stateless functions.
//
// Text model: "input_ids" int32 [1, N] -> "duration" 1 x N, "d" 224 x N, "asr_tok" 512 x N.
// Acoustic model: "en" [1, 224, F], "asr" [1, 512, F], "noise" [1, 1, F x 600] -> "audio"
// 1 x (F x 600). An output of C x T values is read in any shape whose last dimension is T and
// whose dimensions multiply to C x T, through its strides.

#include <cstdint>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::KestrinSynthesizer {

/// Exactly F x 600 samples at 24000 Hz. Throws KestrinError: inputProcessingFailed for fewer
/// than 3 or more than 512 ids or a speed not above 0; predictionFailed for a failed
/// prediction, a missing, non-float32 or mis-shaped output, or a duration that is not finite;
/// durationOverflow above 4000 frames (a huge duration included). An array that cannot be made
/// throws the runtime's own error.
std::vector<float> synthesize(const std::vector<int32_t>& inputIds, float speed, uint64_t noiseSeed, const MLModel& text,
                              const MLModel& acoustic);

/// Per token the larger of 1 and duration / speed rounded to nearest, ties to even, in single
/// precision. Durations must be finite; a count past the range of 32 bits is held there.
std::vector<int64_t> frameCounts(const std::vector<float>& durations, float speed);

/// Channel-major `values` (channels x counts.size()) with token k's column repeated counts[k]
/// times: channels x (sum of counts), channel-major. A count of 0 contributes nothing.
std::vector<float> expand(const std::vector<float>& values, int64_t channels, const std::vector<int64_t>& counts);

/// `count` standard-normal values: SplitMix64 from the seed (0 taken as 0x9E3779B97F4A7C15),
/// uniforms ((next >> 40) + 1) x 2^-24, and single-precision Box-Muller pairs, cosine first.
std::vector<float> noise(uint64_t seed, int64_t count);

}  // namespace teglo::KestrinSynthesizer
