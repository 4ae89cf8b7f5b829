#pragma once
// The multilingual Chatterbox engine's fixed numbers: model dimensions, token ids, buckets, the
// recommended sampling settings and its language sets.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace teglo::ChatterboxConstants {

inline constexpr int64_t sampleRate = 24000;
inline constexpr int64_t samplesPerMelFrame = 480;
inline constexpr int64_t prefillLength = 256;
inline constexpr int64_t maxContext = 1024;
inline constexpr int64_t hiddenSize = 1024;
inline constexpr int64_t layerCount = 30;
inline constexpr int64_t kvHeads = 16;
inline constexpr int64_t headDim = 64;
inline constexpr int64_t condLength = 34;
inline constexpr int64_t textVocabSize = 2454;
inline constexpr int32_t startTextToken = 255;
inline constexpr int32_t stopTextToken = 0;
inline constexpr int32_t startSpeechToken = 6561;
inline constexpr int32_t stopSpeechToken = 6562;
inline constexpr int32_t speechVocabSize = 6561;
inline constexpr int64_t outputVocabSize = 8194;
inline constexpr int64_t flowTokenBucket = 500;
inline constexpr int64_t melFrameBucket = 1000;
inline constexpr int64_t hiftHarmonics = 9;
inline constexpr float cfgWeight = 0.5f;
inline constexpr float temperature = 0.8f;
inline constexpr float repetitionPenalty = 2.0f;
inline constexpr float minP = 0.05f;
inline constexpr float topP = 1.0f;
inline constexpr int64_t maxNewTokens = 1000;
inline constexpr std::string_view defaultLanguage = "en";
inline constexpr std::string_view defaultVoice = "default";

/// Values per layer of the key/value cache: 2 rows × kvHeads × maxContext × headDim.
inline constexpr int64_t layerElements = 2 * kvHeads * maxContext * headDim;

/// The 18 codes the text front end handles, in ascending order.
const std::set<std::string>& supportedLanguages();
/// Codes published for callers as not handled; the synthesizer refuses every code outside the
/// supported set.
const std::set<std::string>& unsupportedLanguages();

}  // namespace teglo::ChatterboxConstants
