#pragma once
// The fixed numbers of the Morvane engine, shared by both sizes except the latent's channels.

#include <array>
#include <cstdint>

#include "TegloAudio/TTS/Morvane/MorvaneVariant.hpp"

namespace teglo::MorvaneConstants {

inline constexpr int64_t sampleRate = 24000;
/// Output samples per acoustic frame.
inline constexpr int64_t hopLength = 256;
/// Fixed token length of the encoder input; longer inputs are refused.
inline constexpr int64_t encoderTokens = 512;
/// Frame lengths with a synthesizer model, ascending.
inline constexpr std::array<int64_t, 8> frameBuckets = {256, 384, 512, 640, 768, 896, 1024, 2048};
inline constexpr int64_t maxFrames = frameBuckets.back();
inline constexpr int64_t maxPhonemeChunkChars = 240;
inline constexpr float defaultNoiseScale = 0.667f;
inline constexpr float defaultSpeed = 1.0f;
/// The fade at both ends of each chunk's audio (120 samples at 24 kHz).
inline constexpr double edgeFadeMs = 5.0;

/// Channels of the latent handed to the synthesizer model.
constexpr int64_t interChannels(MorvaneVariant variant) { return variant == MorvaneVariant::micro ? 192 : 128; }

}  // namespace teglo::MorvaneConstants
