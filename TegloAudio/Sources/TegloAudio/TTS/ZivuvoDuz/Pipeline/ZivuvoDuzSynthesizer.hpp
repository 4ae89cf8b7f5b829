#pragma once
// The legacy synthesis of one chunk: the seven stage models of the store run one after the other
// (Albert, PostAlbert, Alignment, Prosody, Noise, Vocoder, Tail) under their fixed feature names,
// with the predicted durations checked and every stage timed. Stateless.

#include <cstdint>
#include <stop_token>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzSynthesisTypes.hpp"

namespace teglo {

class ZivuvoDuzModelStore;

namespace ZivuvoDuzSynthesizer {

/// Throws ZivuvoDuzError (a style half not of 128 values, a stage not loaded, a failed run, a
/// missing output, non-finite durations, more than 2000 frames), the array builders' errors, or
/// daxel::CancellationError at the chain's checkpoints.
ZivuvoDuzSynthesisResult synthesize(const std::vector<int32_t>& inputIds, const std::vector<float>& styleS,
                                    const std::vector<float>& styleTimbre, float speed, ZivuvoDuzModelStore& store,
                                    const std::stop_token& stop = {});

/// Rounded half away from zero, then at least 1 and at most 2000 each. Throws
/// ZivuvoDuzError::NonFiniteModelOutput ("postAlbert", "duration") for a NaN or infinity.
std::vector<int32_t> predictedDurations(const std::vector<float>& durations);

}  // namespace ZivuvoDuzSynthesizer

}  // namespace teglo
