#pragma once
// Text prepared for the flow language model's 512-position key-value cache: the token budget
// left beside the voice, chunks cut at sentence ends, clause marks and between words so each
// fits with its frames, the last clean-up of one chunk before tokenization, and frame estimates.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"
#include "TegloAudio/TTS/PocketTTS/Tokenizer/SentencePieceTokenizer.hpp"

namespace teglo::PocketTtsSynthesizer {

struct TextChunk {
    std::string text;  ///< cleaned, not yet normalised
    bool isMidSentence = false;
    bool operator==(const TextChunk&) const = default;
};

struct NormalizedText {
    std::string text;
    int64_t framesAfterEos = 0;
    bool operator==(const NormalizedText&) const = default;
};

const std::set<std::string, std::less<>>& abbreviations();
const std::set<std::string, std::less<>>& frenchAbbreviations();

/// The smaller of `requested` and 511 − position; throws PocketTTSError.processingFailed.
int64_t effectiveMaxTokensPerChunk(int64_t requested, int64_t voiceCachePosition);
int64_t voiceCachePosition(const PocketTtsVoiceData& voice);

NormalizedText normalizeText(std::string_view text, bool isMidSentence, PocketTtsLanguage language);
int64_t estimateRequiredCacheFrames(std::string_view text);
int64_t estimateMaxFrames(std::string_view text);

std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language);
std::vector<std::string> splitAtClauseBoundaries(std::string_view text);
std::vector<std::string> splitAtWordBoundaries(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                               int64_t maxTokens, std::optional<int64_t> voiceCachePosition,
                                               PocketTtsLanguage language);
std::vector<std::string> splitOversizedSentence(std::string_view sentence, const SentencePieceTokenizer& tokenizer,
                                                int64_t maxTokens, std::optional<int64_t> voiceCachePosition,
                                                PocketTtsLanguage language);
std::vector<TextChunk> chunkTextWithMetadata(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                             int64_t maxTokens, std::optional<int64_t> preferredMaxTokens,
                                             std::optional<int64_t> voiceCachePosition, PocketTtsLanguage language);

}  // namespace teglo::PocketTtsSynthesizer
