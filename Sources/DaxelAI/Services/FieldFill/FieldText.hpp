#pragma once
// The small text helpers every step of a field fill shares: walking a text by characters,
// the locale-free fold that matching uses, trimming and blank tests, and all matches of an
// ICU pattern as texts. Characters are extended grapheme clusters throughout.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"

namespace daxel::FieldText {

/// Calls `visit` with each character of the text and the first code point of that character.
void forEachCharacter(std::string_view text, const std::function<void(std::string_view, char32_t)>& visit);

/// Case, diacritics and character width folded without a locale, and every right single
/// quotation mark (U+2019) made an apostrophe.
std::string folded(std::string_view text);

/// The text without white space and line breaks at either end.
std::string trimmed(std::string_view text);
/// Absent, or nothing left after trimming.
bool isBlank(const std::optional<std::string>& text);
/// The number of characters of the text.
std::size_t length(std::string_view text);
/// The first `count` characters of the text.
std::string prefix(std::string_view text, std::size_t count);

/// The text of every non-overlapping match, in order; none when the match runs into a limit.
std::vector<std::string> matches(const Regex& regex, std::string_view text);
/// The text of the first match, or none.
std::optional<std::string> firstMatch(const Regex& regex, std::string_view text);
/// Whether the pattern matches anywhere; false when the match runs into a limit.
bool isMatch(const Regex& regex, std::string_view text);
/// Every match replaced by the template; the text unchanged when the match runs into a limit.
std::string replacing(const Regex& regex, std::string_view text, std::string_view replacementTemplate);

/// The plain, case-sensitive replacement of every occurrence of `needle` (not empty) by `with`.
std::string replacingAll(std::string_view text, std::string_view needle, std::string_view with);

/// Every double quote made an apostrophe and every line feed a space.
std::string oneLine(std::string_view text);

}  // namespace daxel::FieldText
