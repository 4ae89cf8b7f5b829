#pragma once
// Pronunciations the caller fixes for chosen words, ahead of the dictionary and the polyphone
// model: each word maps to pinyin syllables with tone digits or literal strings of vocabulary
// symbols. Checked completely when built; words are stored and matched in NFC.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPinyinNormalizer.hpp"

namespace teglo {

class MandarinCustomLexicon {
public:
    struct Token {
        std::variant<MandarinPinyinNormalizer::Syllable, std::string> value;

        static Token syllable(MandarinPinyinNormalizer::Syllable s) { return Token{std::move(s)}; }
        static Token bopomofo(std::string text) { return Token{std::move(text)}; }
        const MandarinPinyinNormalizer::Syllable* asSyllable() const { return std::get_if<0>(&value); }
        const std::string* asBopomofo() const { return std::get_if<1>(&value); }
        friend bool operator==(const Token&, const Token&) = default;
    };

    using Entries = std::unordered_map<std::string, std::vector<Token>>;

    struct Match {
        std::size_t length = 0;
        std::vector<Token> tokens;
        friend bool operator==(const Match&, const Match&) = default;
    };

    MandarinCustomLexicon() = default;
    /// Validates and parses every token text; throws ZivuvoDuzError.inputProcessingFailed.
    explicit MandarinCustomLexicon(const std::map<std::string, std::vector<std::string>>& tokenTexts);
    /// Takes the tokens as they are.
    explicit MandarinCustomLexicon(Entries entries);

    static const MandarinCustomLexicon& empty();
    /// Reads a lexicon file (a read failure is the platform's error).
    static MandarinCustomLexicon load(const std::filesystem::path& from);
    /// Parses the text of a lexicon file. One carriage return before each line feed is dropped,
    /// so files with CRLF line ends read as their LF twins.
    static MandarinCustomLexicon parse(std::string_view text);

    std::size_t count() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }
    const Entries& entries() const { return entries_; }
    std::size_t maxKeyCharCount() const { return maxKeyCharCount_; }

    /// The longest word equal to the characters from `from` on.
    std::optional<Match> longestMatch(const std::vector<std::string_view>& characters, std::size_t from) const;
    /// The entries of both, the other's tokens winning for a word both hold.
    MandarinCustomLexicon merged(const MandarinCustomLexicon& other) const;

    friend bool operator==(const MandarinCustomLexicon&, const MandarinCustomLexicon&) = default;

private:
    Entries entries_;
    std::size_t maxKeyCharCount_ = 0;
};

}  // namespace teglo
