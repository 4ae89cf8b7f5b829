#pragma once
// Normalised English text as one phoneme string for the Kokoro and Kestrin engines: each word's
// pronunciation from a fixed cascade (the caller's own entries, letter names for a few
// initialisms, the lexicon, short all-capital words spelled, compounds and possessives built
// from lexicon entries, last the caller's neural fallback), separated by single spaces, with the
// punctuation the model can carry glued to the word before it.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"

namespace teglo {

class ZivuvoDuzEnglishPhonemizer {
public:
    /// Receives a normalised word (lower case, letters, digits and "'" only) and gives its
    /// phoneme tokens, or none; what it throws ends the call.
    using Fallback = std::function<std::optional<std::vector<std::string>>(const std::string& key)>;

    ZivuvoDuzEnglishPhonemizer(WordTokenTable wordToPhonemes, WordTokenTable caseSensitiveWordToPhonemes,
                               std::unordered_map<std::string, std::string> customLexicon,
                               std::set<std::string, std::less<>> allowedPunctuation);

    /// Throws ZivuvoDuzError.inputProcessingFailed for a text that is only white space ("(empty
    /// input)") or that yields nothing ("produced no phonemes for input '" + the trimmed text +
    /// "'"), and whatever the fallback throws.
    std::string phonemize(std::string_view text, const Fallback& fallback) const;

    /// Smart apostrophes (U+2019, U+2018, U+02BC) as "'".
    static std::string normalizeApostrophes(std::string_view text);
    static std::vector<std::string> splitWords(std::string_view text);
    /// Lower case, then only letters, decimal digits and "'".
    static std::string normalizeKey(std::string_view word);

    const WordTokenTable& wordToPhonemes() const { return wordToPhonemes_; }
    const WordTokenTable& caseSensitiveWordToPhonemes() const { return caseSensitiveWordToPhonemes_; }

private:
    std::optional<std::string> resolveWord(const std::string& word, bool allowFallback, const Fallback& fallback) const;
    std::optional<std::string> lookupMisakiWord(const std::string& word) const;
    std::optional<std::string> spellAsLetterNames(const std::string& word) const;
    std::optional<std::string> customEntry(const std::string& word) const;
    std::optional<std::string> resolveWholeCompoundPossessive(const std::string& word, const std::string& lowered) const;
    std::optional<std::string> resolveHyphenatedCompound(const std::string& word, bool allowFallback,
                                                         const Fallback& fallback) const;
    std::optional<std::string> resolvePossessive(const std::string& word, const std::string& lowered,
                                                 const Fallback& fallback) const;

    WordTokenTable wordToPhonemes_;
    WordTokenTable caseSensitiveWordToPhonemes_;
    std::unordered_map<std::string, std::string> customLexicon_;
    std::set<std::string, std::less<>> allowedPunctuation_;
};

}  // namespace teglo
