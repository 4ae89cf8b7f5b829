#pragma once
// English text to a phoneme string in the reference-style engine's symbols: one token per word
// or punctuation mark, separated by single spaces. Words come from the lexicon, a few words and
// short capital acronyms are spelled by their letter names, and the rest go to the shared G2P
// model one at a time. The lexicon's five diphthong letters become two IPA symbols each. Also
// the text front end of the Morvane engine. Immutable once made.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class StyleTTS2Phonemizer {
public:
    using Table = std::map<std::string, std::vector<std::string>, std::less<>>;
    /// A word's phoneme tokens, none when there is no answer; may throw.
    using WordPhonemizer = std::function<std::optional<std::vector<std::string>>(std::string_view word)>;

    /// `g2p` stands in for the shared G2P model (which is used when it is empty).
    StyleTTS2Phonemizer(Table wordToPhonemes, Table caseSensitiveWordToPhonemes, WordPhonemizer g2p = {});

    /// Throws `phonemizationFailed` when no word was resolved; blank text gives "".
    std::string phonemize(std::string_view text) const;
    /// The phoneme string's ids after a leading pad.
    std::vector<int32_t> encode(std::string_view text) const;

    /// "A", "I", "O", "W", "Y" replaced by "eɪ", "aɪ", "oʊ", "aʊ", "ɔɪ".
    static std::string expandMisakiShorthand(std::string_view phonemes);
    /// Words, and every other non-space character as a token of its own; apostrophes and
    /// hyphens stay inside words.
    static std::vector<std::string> splitWords(std::string_view text);
    /// Lower-cased, keeping only letters, decimal digits and apostrophes.
    static std::string normalizeKey(std::string_view word);

private:
    std::optional<std::vector<std::string>> lookupLexicon(std::string_view word) const;
    std::optional<std::string> spellAsLetterNames(std::string_view word) const;

    AppLogger logger_{"StyleTTS2Phonemizer"};
    Table wordToPhonemes_;
    Table caseSensitiveWordToPhonemes_;
    WordPhonemizer g2p_;
};

}  // namespace teglo
