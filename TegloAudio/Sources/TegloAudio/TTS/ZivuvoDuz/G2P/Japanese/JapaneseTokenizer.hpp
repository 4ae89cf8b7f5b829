#pragma once
// Japanese text cut into words by the lowest-cost path through a lattice of dictionary words and
// unknown words (word cost plus connection cost), with each word's pronunciation and kana reading.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseMecabDictionary.hpp"

namespace teglo {

struct JapaneseTokenizer {
    struct Word {
        std::string surface;
        std::string pron;
        std::string kana;
        /// The default category of the word's first character.
        int charType = 0;
        bool isUnknown = false;
        friend bool operator==(const Word&, const Word&) = default;
    };

    std::shared_ptr<const JapaneseMecabDictionary> dictionary;

    /// The words of the cheapest path in text order; empty for an empty or blank text, or when no
    /// path reaches the end.
    std::vector<Word> tokenize(std::string_view text) const;
};

}  // namespace teglo
