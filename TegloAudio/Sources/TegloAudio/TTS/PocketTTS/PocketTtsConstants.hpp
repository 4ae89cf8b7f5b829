#pragma once
// The streaming latent engine's fixed numbers and its language packs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

namespace PocketTtsConstants {
inline constexpr int64_t audioSampleRate = 24000;
inline constexpr int64_t samplesPerFrame = 1920;
inline constexpr int64_t latentDim = 32;
inline constexpr int64_t transformerDim = 1024;
inline constexpr int64_t embeddingDim = 1024;
inline constexpr int64_t vocabSize = 4001;
inline constexpr int64_t numLsdSteps = 8;
inline constexpr int64_t condPrefillMaxTokens = 256;
inline constexpr float temperature = 0.7f;
inline constexpr float eosThreshold = -4.0f;
inline constexpr int64_t shortTextPadFrames = 3;
inline constexpr int64_t longTextExtraFrames = 1;
inline constexpr int64_t extraFramesAfterDetection = 2;
inline constexpr int64_t shortTextWordThreshold = 5;
inline constexpr int64_t preferredTokensPerChunk = 50;
inline constexpr int64_t maxTokensPerChunk = 512;
inline constexpr int64_t kvCacheMaxLen = 512;
inline constexpr std::string_view defaultVoice = "alba";
inline constexpr int64_t voicePromptLength = 125;
inline constexpr std::string_view defaultModelsSubdirectory = "Models";
}  // namespace PocketTtsConstants

/// One language pack; the 24L cases have a 24-layer flow language model (French has only that).
enum class PocketTtsLanguage {
    english, french24L, german, german24L, italian, italian24L, portuguese, portuguese24L, spanish, spanish24L
};
DAXEL_ENUM(PocketTtsLanguage, (english, "english"), (french24L, "french_24l"), (german, "german"),
           (german24L, "german_24l"), (italian, "italian"), (italian24L, "italian_24l"), (portuguese, "portuguese"),
           (portuguese24L, "portuguese_24l"), (spanish, "spanish"), (spanish24L, "spanish_24l"))

inline std::string_view rawValue(PocketTtsLanguage language) { return daxel::enumText(language); }
/// Exact, case-sensitive match ("English" and "french" name no pack).
inline std::optional<PocketTtsLanguage> pocketTtsLanguageFromRawValue(std::string_view text) {
    return daxel::parseEnum<PocketTtsLanguage>(text);
}
const std::vector<PocketTtsLanguage>& allPocketTtsLanguages();
/// The pack's folder in the model repository: "v2.1/" + the raw value.
std::string repoSubdirectory(PocketTtsLanguage language);
/// 6, or 24 for the 24L packs.
int transformerLayers(PocketTtsLanguage language);

}  // namespace teglo
