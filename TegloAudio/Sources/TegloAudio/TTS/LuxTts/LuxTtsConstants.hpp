#pragma once
// LuxTTS's fixed numbers: rates, mel settings, model shapes, flow settings, prompt limits and the
// settings of the long-text continuation.

#include <array>
#include <cstdint>

namespace teglo::LuxTtsConstants {

inline constexpr int64_t melSampleRate = 24000;
inline constexpr int64_t outputSampleRate = 48000;
inline constexpr int64_t nFFT = 1024;
inline constexpr int64_t hopLength = 256;
inline constexpr int64_t nMels = 100;
inline constexpr float logMelFloor = 1e-7f;
inline constexpr float featScale = 0.1f;
inline constexpr int64_t maxTokens = 256;
inline constexpr int64_t maxFrames = 1024;
inline constexpr int64_t featDim = 100;
inline constexpr int64_t numSteps = 4;
inline constexpr double tShift = 0.5;
inline constexpr float guidanceScale = 3.0f;
inline constexpr float defaultSpeed = 1.0f;
inline constexpr float targetRms = 0.1f;
inline constexpr double maxPromptSeconds = 5.0;
inline constexpr int64_t maxPromptSamples = 120000;
/// Generated-frame sizes of the two vocoders, ascending.
inline constexpr std::array<int64_t, 2> vocoderBuckets{282, 555};
inline constexpr int64_t hop48k = 512;
inline constexpr uint64_t defaultSeed = 42;
inline constexpr int64_t continuationSpanTokens = 102;
inline constexpr int64_t minimumSpanTokens = 8;
inline constexpr double maxPromptFramesPerToken = 12.0;
inline constexpr int64_t spuriousPauseRetries = 3;
inline constexpr float pauseFloorDb = -45.0f;
inline constexpr double pauseMinimumSeconds = 0.08;
inline constexpr uint64_t continuationSeedStride = 64;
inline constexpr int64_t continuationSpanFrameBudget = 468;
inline constexpr double continuationCrossfadeSeconds = 0.03;

}  // namespace teglo::LuxTtsConstants
