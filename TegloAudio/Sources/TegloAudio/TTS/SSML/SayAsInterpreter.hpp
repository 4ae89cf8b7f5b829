#pragma once
// The content of an SSML say-as element as English words: cardinal and ordinal numbers, years,
// digit strings, dates, clock times and durations, telephone numbers, fractions and spelling.
// Pure functions; the spell-out formatter and the patterns are made once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace teglo::SayAsInterpreter {

/// The content rendered as the kind says (compared lower-cased and trimmed); a kind that does
/// not apply gives the trimmed content back, and an unknown kind or a failed year the content
/// untouched.
std::string interpret(std::string_view content, std::string_view interpretAs, std::optional<std::string_view> format);

/// The spell-out words of an integer: "one thousand two hundred thirty-four", "minus seven".
std::string cardinalWords(int64_t n);
/// "twenty-first", "fortieth", "one hundred twelfth".
std::string ordinalWord(int64_t n);
/// "nineteen oh five", "twenty ten", "two thousand", "thirty hundred".
std::string yearWords(int64_t year);
/// Each ASCII digit of the text as its word, joined with blanks; everything else skipped.
std::string digitWords(std::string_view text);
/// An optional sign and ASCII digits only, within 64 bits.
std::optional<int64_t> parseInteger(std::string_view text);

}  // namespace teglo::SayAsInterpreter
