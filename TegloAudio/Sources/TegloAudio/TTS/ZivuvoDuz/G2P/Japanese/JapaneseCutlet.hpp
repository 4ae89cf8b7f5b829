#pragma once
// Japanese text before segmentation: half-width katakana folded to full width, range signs before
// digits read as "から", small katakana extension letters made full size, compatibility forms
// composed (NFKC), and runs of ASCII digits replaced by their reading in hiragana.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseTokenizer.hpp"

namespace teglo {

namespace JapaneseCutlet {

/// The 16 small katakana extension letters (ㇰ … ㇿ) and their full-size letters.
const std::vector<std::pair<std::string_view, std::string_view>>& katakanaPhoneticExtensions();

/// Folds only the half-width block (U+FF61–U+FF9F), a letter and its sound mark into one letter;
/// a full-width tilde before a decimal digit becomes the wave dash U+301C.
std::string foldingHalfWidthForms(std::string_view text);
/// Range signs before a digit as "から", extension letters full size, NFKC, then each run of
/// ASCII digits as one space and its hiragana reading.
std::string normalize(std::string_view text);
/// True for a character of exactly one scalar whose numeric type is decimal.
bool isDecimalDigit(std::string_view character);

// Readings to phonemes: each word's kana reading, neighbouring words joined when together they
// are an entry of the word list, kana mapped to IPA with the rules for small kana, the long-vowel
// mark, the small tsu and the moraic nasal, and spaces laid out around punctuation.

/// A word as the reading stage sees it; `charType` 3 is the symbol category, 6 hiragana (and
/// every known word), 7 katakana.
struct Word {
    std::string surface;
    std::string hira;
    int charType = 0;
    friend bool operator==(const Word&, const Word&) = default;
};

/// The phoneme text of one merged word, and whether a space follows it.
struct Token {
    std::string surface;
    bool space = false;
    friend bool operator==(const Token&, const Token&) = default;
};

/// The small kana that combine with the kana before them.
const std::vector<std::string_view>& sutegana();
/// The repetition marks.
const std::vector<std::string_view>& odoriji();
/// Kana (one or two characters) and Japanese punctuation to phonemes.
const std::vector<std::pair<std::string_view, std::string_view>>& kanaTable();

/// The phoneme text of a Japanese text, possibly empty; never fails.
std::string phonemize(std::string_view text, const JapaneseTokenizer& tokenizer, const std::set<std::string>& words);
/// Katakana U+30A1–U+30F6 lowered to hiragana; everything else unchanged.
std::string katakanaToHiragana(std::string_view text);
/// The phonemes of the kana `current` between its neighbours in a reading.
std::string singleMapping(std::optional<std::string_view> previous, std::string_view current,
                          std::optional<std::string_view> next);
/// The voiced form of a kana, if it has one.
std::optional<std::string_view> addDakuten(std::string_view kana);
std::string romajiWord(const Word& word);
std::vector<Token> romajiTokens(const std::vector<Word>& words, const std::set<std::string>& dictionaryWords);
/// Drops the spaces beside "ʔ" except after punctuation (before it) or before an opening quote
/// (after it).
std::string removingSpacesAroundGlottalStop(std::string_view text);

}  // namespace JapaneseCutlet

namespace JapaneseNumberReader {

/// The readings of the digits, the decimal point and the place words (with their sound changes).
const std::vector<std::pair<std::string_view, std::string_view>>& table();

/// The reading of a run of digits in hiragana, without spaces: commas are ignored, 10 or more
/// digits are read one by one, shorter runs as a number up to the hundred millions.
std::string hiragana(std::string_view digits);

}  // namespace JapaneseNumberReader

}  // namespace teglo
