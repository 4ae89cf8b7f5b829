#pragma once
// The pronunciation dictionary of the Mandarin front end: phrases with one pinyin reading per
// character, and single characters with every reading (the default first), read from the two
// headerless binary asset files. Copies share the immutable tables.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinText.hpp"

namespace teglo {

class MandarinPinyinDict {
public:
    /// Keys in NFC.
    using Phrases = std::unordered_map<std::string, std::vector<std::string>>;
    /// Keyed by the scalar value of a character's first scalar, as stored.
    using Singles = std::unordered_map<std::uint32_t, std::vector<std::string>>;

    struct Truncated {
        std::string name;
        static std::string describe(const Truncated& c) { return "Mandarin G2P dict " + c.name + " is truncated"; }
    };
    using LoadError = MandarinTableError<Truncated>;

    /// Phrase keys are brought to NFC; a key that two spellings share keeps one of the lists.
    MandarinPinyinDict(Phrases phrases, Singles singles);

    static Singles parseSingles(std::string_view bytes);
    static Phrases parsePhrases(std::string_view bytes);
    /// Reads and parses the single-character file, then the phrase file.
    static MandarinPinyinDict load(const std::filesystem::path& singlesURL, const std::filesystem::path& phrasesURL);

    const Phrases& phrases() const { return tables_->phrases; }
    const Singles& singles() const { return tables_->singles; }
    /// Characters of the longest phrase key, at least 1.
    std::size_t maxPhraseCharCount() const { return tables_->maxPhraseCharCount; }

private:
    struct Tables {
        Phrases phrases;
        Singles singles;
        std::size_t maxPhraseCharCount = 1;
    };
    std::shared_ptr<const Tables> tables_;
};

}  // namespace teglo
