#pragma once
// The fixed numbers of the Kestrin engine.

#include <cstdint>

namespace teglo::KestrinConstants {

/// Output sample rate in Hz.
inline constexpr int64_t sampleRate = 24000;
/// Output samples per acoustic frame (25 ms).
inline constexpr int64_t samplesPerFrame = 600;
/// Most acoustic frames one chunk may have (100 s).
inline constexpr int64_t maxFrames = 4000;
/// Most Unicode scalars in one phoneme chunk.
inline constexpr int64_t maxPhonemeLength = 510;
/// Channels of the text model's "d" output and the acoustic model's "en" input.
inline constexpr int64_t prosodyChannels = 224;
/// Channels of the text model's "asr_tok" output and the acoustic model's "asr" input.
inline constexpr int64_t textChannels = 512;
/// Leaves the predicted durations unchanged.
inline constexpr float defaultSpeed = 1.0f;

}  // namespace teglo::KestrinConstants
