#pragma once
// The fixed numbers of the NeuTTS-2E engine: rates, model windows, sampling defaults, and its
// voices and emotions.

#include <array>
#include <cstdint>
#include <string_view>

namespace teglo::NeuTtsConstants {

inline constexpr int64_t sampleRate = 24000;
/// Samples per codec code (50 codes a second).
inline constexpr int64_t hopLength = 480;
/// Speech codes; a token is a code when its offset from "<|speech_0|>" is 0 to 65535.
inline constexpr int64_t codebookSize = 65536;
/// The prefill input's fixed length, and the prompt limit.
inline constexpr int64_t prefillLength = 768;
/// Positions of the decode model's key-value state.
inline constexpr int64_t maxContext = 2048;
/// Most codes given to the codec in one call (40 seconds).
inline constexpr int64_t maxCodecCodes = 2000;
inline constexpr float temperature = 1.0f;
inline constexpr int64_t topK = 50;
/// Tokens drawn before the end token may be.
inline constexpr int64_t minNewTokens = 50;
inline constexpr std::array<std::string_view, 4> speakers{"emily", "paul", "sophie", "steven"};
inline constexpr std::array<std::string_view, 7> emotions{"angry", "disgusted", "fearful", "happy",
                                                          "neutral", "sad", "surprised"};
inline constexpr std::string_view defaultSpeaker = "emily";
inline constexpr std::string_view defaultEmotion = "neutral";
inline constexpr int64_t layerCount = 28;
inline constexpr int64_t kvHeads = 4;
inline constexpr int64_t headDim = 128;
/// Values of one layer's key (or value) cache.
inline constexpr int64_t layerElements = kvHeads * maxContext * headDim;

}  // namespace teglo::NeuTtsConstants
