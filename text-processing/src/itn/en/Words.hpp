#pragma once
// What the English inverse classes share: lower-casing, trimming and splitting of their texts,
// the mapping of a place in a lower-cased copy back to the text it was made from, and exact
// reading and writing of 128-bit decimal numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "itn/en/Classes.hpp"

namespace textnorm::itn::en::words {

/// Full root-locale lower-casing.
std::string lower(std::string_view text);
/// The text without white space at either end.
std::string_view trim(std::string_view text);
/// Full root-locale upper-casing.
std::string upper(std::string_view text);
/// The words of a text, split at runs of white space.
std::vector<std::string_view> split(std::string_view text);
/// Words `from` up to (not including) `to`, joined with single spaces.
std::string join(const std::vector<std::string_view>& words, std::size_t from, std::size_t to);
inline std::string join(const std::vector<std::string_view>& words, std::size_t from = 0) {
    return join(words, from, words.size());
}

/// The byte offset in `text` of the character whose lower-cased form starts at `lowerOffset` of
/// `lowercased(text)`: lower-casing can change lengths, so places are counted by characters.
std::size_t inputOffset(std::string_view text, std::size_t lowerOffset);
/// The end of `text` that lower-cases to the last `lowerBytes` bytes of its lower-cased copy.
std::string_view inputTail(std::string_view text, std::size_t lowerLength, std::size_t lowerBytes);

/// The digit of a digit word ("zero", "o", "oh", "one" to "nine"), or none.
std::optional<char> digitOf(std::string_view word);

/// A value in decimal digits, with "-" when negative.
std::string decimal(Int128 value);
/// The value of a run of ASCII digits, or none when it is empty, holds anything else or leaves
/// the signed 128-bit range.
std::optional<Int128> readDigits(std::string_view digits);
/// The value in decimal when it fits a signed 64-bit integer, else none.
std::optional<std::string> decimal64(std::optional<Int128> value);

/// Takes one leading "minus " or "negative " off `text`; tells whether there was one.
bool takeSign(std::string_view& text);

/// `text` with every copy of `ending` at its end removed.
std::string_view withoutTrailing(std::string_view text, std::string_view ending);
/// `text` with every copy of `prefix` at its start removed.
std::string_view withoutLeading(std::string_view text, std::string_view prefix);
/// `text` split at every `separator`.
std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator);

}  // namespace textnorm::itn::en::words
