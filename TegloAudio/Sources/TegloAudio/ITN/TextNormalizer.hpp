#pragma once
// The speech toolkit's face of the text normalisation library: texts in and out as strings,
// every library result freed, and one addition of its own. Before a sentence is normalised, the
// spoken punctuation words that are used as ordinary words ("dot" as a noun, "dash" as a verb)
// are hidden from the library behind private-use placeholders and put back afterwards, so that
// only their spoken-symbol uses become symbols.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloPlatform/Language/LexicalTagger.hpp"
#include "TegloPlatform/Language/PerlLexicalTagger.hpp"

namespace teglo {

class TextNormalizer {
public:
    /// The shared instance, made on first use, with the platform's lexical tagger.
    static TextNormalizer& shared();

    /// With the platform's lexical tagger (one perl child for the whole process).
    TextNormalizer();
    /// With the given taggers (tests).
    explicit TextNormalizer(LexicalTaggerFactory taggers);

    /// Taggers over a perl child of their own, whose failures are logged as warnings under
    /// "TextNormalizer".
    static LexicalTaggerFactory perlTaggers(PerlTaggerOptions options);

    bool isNativeAvailable() const { return isNativeAvailable_; }
    bool isTnAvailable() const { return true; }

    /// Inverse normalisation of one phrase; the text as given when the library has no result.
    std::string normalize(std::string_view text) const;
    /// Inverse normalisation of a sentence, ambiguous words masked; the text as given when the
    /// library has no result.
    std::string normalizeSentence(std::string_view text) const;
    std::string normalizeSentence(std::string_view text, uint32_t maxSpanTokens) const;
    std::string tnNormalize(std::string_view text) const;
    std::string tnNormalizeSentence(std::string_view text) const;
    /// The result untouched when its text comes back the same, else a copy with the new text and
    /// no performance metrics (token timings are left as they were).
    ASRResult normalize(const ASRResult& result) const;

    void addRule(std::string_view spoken, std::string_view written) const;
    bool removeRule(std::string_view spoken) const;
    void clearRules() const;
    int64_t ruleCount() const;
    std::optional<std::string> version() const;

private:
    struct MaskResult {
        std::string text;
        /// Placeholder (its UTF-8 bytes) and the word it stands for, in text order.
        std::vector<std::pair<std::string, std::string>> restore;
    };

    MaskResult maskAmbiguousWords(std::string_view text) const;
    /// The normalised sentence of the masked text, unmasked; none when the library gave NULL.
    /// Without a span length the library's plain sentence function is called.
    std::optional<std::string> normalizeMasked(std::string_view text, std::optional<uint32_t> maxSpanTokens) const;

    bool isNativeAvailable_ = true;
    LexicalTaggerFactory taggers_;
};

}  // namespace teglo
