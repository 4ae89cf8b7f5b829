#pragma once
// Text operations on the short texts around a text field (labels, placeholders, help, element
// identifiers, window titles): words that understand camel case and separators, phrase matching
// over words, whitespace collapsing, label cleaning with credential redaction, labels from
// element identifiers, and whether a field's own texts ask for a secret. A character is a
// user-perceived character throughout.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

namespace FieldText {

/// Words of element identifiers that never make a label on their own.
const std::set<std::string, std::less<>>& genericIdentifierWords();

/// The lower-cased words of a text: runs of letters, split where a lower-case letter is
/// followed by an upper-case one ('firstName' gives 'first', 'name'; 'URLField' one word).
std::vector<std::string> words(std::string_view text);
/// Whether the phrase's words occur as a contiguous run of the list.
bool contains(const std::vector<std::string>& words, std::string_view phrase);
/// Runs of white space and line breaks become one space; none at either end.
std::string collapseWhitespace(std::string_view text);
/// The text collapsed, without trailing ":", "*", "：" or "∗", redacted, and cut to 120
/// characters (a redaction marker the cut would split is dropped); none when nothing is left.
std::optional<std::string> cleanLabel(const std::optional<std::string>& text);
/// The identifier's words as a cleaned label, unless every word is generic or a single letter.
std::optional<std::string> labelFromIdentifier(const std::optional<std::string>& identifier);

/// The first `limit` characters of a text (none stays none).
std::optional<std::string> prefix(const std::optional<std::string>& text, int64_t limit);
/// The first `limit` characters of an already redacted text, without the piece of a redaction
/// marker the cut would split, so the result never shows part of a marker and never exceeds the
/// limit.
std::string cutKeepingMarkers(std::string_view redacted, size_t limit);
/// Redacted first, then cut as above.
std::string redactedPrefix(std::string_view text, size_t limit);

}  // namespace FieldText

namespace FieldSensitivityHeuristics {

/// The lower-case phrases that mark a field as asking for a secret, in order.
const std::vector<std::string_view>& phrases();
/// Whether any present text names a secret: phrases with a digit ("2fa", "cvv2") as substrings
/// of the lower-cased text, the others as runs of its words.
bool isSensitive(const std::vector<std::optional<std::string>>& texts);

}  // namespace FieldSensitivityHeuristics

}  // namespace daxel
