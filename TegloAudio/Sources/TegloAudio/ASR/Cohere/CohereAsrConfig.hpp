#pragma once
// The Cohere encoder-decoder recogniser's fixed constants: audio limits, model dimensions, the
// front end's constants, the decoder's special token ids and the 14 languages with their prompt.

#include <array>
#include <cstdint>
#include <string_view>

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

namespace CohereAsrConfig {

inline constexpr int64_t sampleRate = 16000;
inline constexpr float maxAudioSeconds = 35.0f;
inline constexpr int64_t maxSamples = 560000;
inline constexpr float chunkOverlapSeconds = 5.0f;
inline constexpr float chunkHopSeconds = 30.0f;
inline constexpr int64_t vocabSize = 16384;
inline constexpr int64_t encoderHiddenSize = 1280;
inline constexpr int64_t decoderHiddenSize = 1024;
inline constexpr int64_t numEncoderLayers = 48;
inline constexpr int64_t numDecoderLayers = 8;
inline constexpr int64_t numDecoderHeads = 8;
inline constexpr int64_t headDim = 128;
inline constexpr int64_t maxSeqLen = 108;
inline constexpr int64_t numMelBins = 128;

namespace MelSpec {
inline constexpr int64_t nFFT = 512;
inline constexpr int64_t hopLength = 160;
inline constexpr int64_t nMels = 128;
inline constexpr float fMin = 0.0f;
inline constexpr float fMax = 8000.0f;
inline constexpr float preemphasis = 0.97f;
}  // namespace MelSpec

namespace SpecialTokens {
inline constexpr int32_t unkToken = 0;
inline constexpr int32_t noSpeechToken = 1;
inline constexpr int32_t padToken = 2;
inline constexpr int32_t eosToken = 3;
inline constexpr int32_t startToken = 4;
inline constexpr int32_t startOfContext = 7;
inline constexpr int32_t emoUndefined = 16;
inline constexpr int32_t pnc = 5;
inline constexpr int32_t noitn = 9;
inline constexpr int32_t notimestamp = 11;
inline constexpr int32_t nodiarize = 13;
inline constexpr int32_t wordBoundary = 13764;
}  // namespace SpecialTokens

enum class Language { english, french, german, spanish, italian, portuguese, dutch, polish, greek, arabic, japanese, chinese, vietnamese, korean };
DAXEL_ENUM(Language, (english, "en"), (french, "fr"), (german, "de"), (spanish, "es"), (italian, "it"), (portuguese, "pt"),
           (dutch, "nl"), (polish, "pl"), (greek, "el"), (arabic, "ar"), (japanese, "ja"), (chinese, "zh"), (vietnamese, "vi"),
           (korean, "ko"))

std::string_view englishName(Language language);
int32_t tokenId(Language language);
/// The decoder prompt: word boundary, start of context, start, undefined emotion, the language
/// twice, punctuation, no normalisation, no timestamps, no diarization.
std::array<int32_t, 10> promptSequence(Language language);

}  // namespace CohereAsrConfig

}  // namespace teglo
