#pragma once
// The fixed numbers of the Chatterbox Nano engine; its output capacities (and the windows and
// budget each gives) are `ChatterboxNanoOutputCapacity`.

#include <cstdint>

#include "TegloAudio/TTS/SynthesisModelOptions.hpp"

namespace teglo::ChatterboxNanoConstants {

inline constexpr int64_t sampleRate = 24000;
inline constexpr int64_t samplesPerMelFrame = 480;
inline constexpr int64_t prefillLength = 512;
inline constexpr int64_t maxContext = 1536;
inline constexpr int64_t hiddenSize = 768;
inline constexpr int64_t layerCount = 12;
inline constexpr int64_t kvHeads = 12;
inline constexpr int64_t headDim = 64;
/// Values of one layer's key (or value) cache.
inline constexpr int64_t layerElements = kvHeads * maxContext * headDim;
/// Rows the text embedding table must have at least.
inline constexpr int64_t textVocabSize = 50276;
inline constexpr int32_t startSpeechToken = 6561;
inline constexpr int32_t stopSpeechToken = 6562;
inline constexpr int64_t speechVocabSize = 6561;
inline constexpr int64_t outputVocabSize = 6563;
inline constexpr int32_t silenceToken = 4299;
inline constexpr int64_t silenceTokenCount = 3;
inline constexpr int64_t flowTokenBucket = 500;
inline constexpr int64_t melFrameBucket = 1000;
inline constexpr int64_t hiftHarmonics = 9;
inline constexpr float temperature = 0.8f;
inline constexpr int64_t topK = 1000;
inline constexpr float topP = 0.95f;
inline constexpr float repetitionPenalty = 1.2f;
inline constexpr int64_t maxNewTokens = 1000;
inline constexpr const char* defaultVoice = "default";

}  // namespace teglo::ChatterboxNanoConstants
