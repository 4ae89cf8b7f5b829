#pragma once
// LuxTTS's English text normaliser: full-width and typographic punctuation to ASCII, a fixed set
// of abbreviations to words, then numbers, money, fractions, decimals, percentages and ordinals
// to English words. Number expansions carry a space on each side; the phonemiser ignores runs
// of spaces.

#include <cstdint>
#include <string>
#include <string_view>

namespace teglo::LuxTtsEnglishNormalizer {

/// mapPunctuations, then expandAbbreviations, then normalizeNumbers.
std::string normalize(std::string_view text);
std::string mapPunctuations(std::string_view text);
std::string expandAbbreviations(std::string_view text);
std::string normalizeNumbers(std::string_view text);

/// «one thousand, two hundred thirty-four»; negative numbers start with "minus ".
std::string cardinalWords(int64_t n);
/// The last word of number words in its ordinal form: «twenty-first», «one hundred second».
std::string ordinalize(std::string_view words);
/// The ordinal words of the digits a text starts with; the text itself when they do not parse.
std::string ordinalWords(std::string_view text);

}  // namespace teglo::LuxTtsEnglishNormalizer
