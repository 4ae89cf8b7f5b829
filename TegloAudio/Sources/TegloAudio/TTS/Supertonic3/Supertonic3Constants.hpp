#pragma once
// Supertonic-3's fixed numbers and the language codes its text front end accepts.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace teglo::Supertonic3Constants {

/// The accepted language codes, in the order the unsupported-language message lists them.
inline constexpr std::array<std::string_view, 32> availableLanguages{
    "en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et", "fi", "fr", "hi", "hr", "hu",
    "id", "it", "lt", "lv", "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "vi", "na"};
/// Languages chunked at the shorter length.
const std::set<std::string, std::less<>>& cjkLanguages();
/// True when `code` is exactly one of `availableLanguages`.
bool isAvailableLanguage(std::string_view code);

inline constexpr int64_t sampleRate = 44100;
inline constexpr int64_t baseChunkSize = 512;
inline constexpr int64_t chunkCompressFactor = 6;
inline constexpr int64_t latentDim = 24;
inline constexpr int64_t ttlStyleTokens = 50;
inline constexpr int64_t ttlStyleDim = 256;
inline constexpr int64_t dpStyleTokens = 8;
inline constexpr int64_t dpStyleDim = 16;
inline constexpr int64_t textEmbDim = 256;
inline constexpr int64_t textTFixed = 128;
inline constexpr int64_t defaultTotalSteps = 8;
inline constexpr float defaultSpeed = 1.05f;
inline constexpr float defaultSilenceDuration = 0.05f;
inline constexpr int64_t maxChunkLengthLatin = 70;
inline constexpr int64_t maxChunkLengthCJK = 57;

}  // namespace teglo::Supertonic3Constants
