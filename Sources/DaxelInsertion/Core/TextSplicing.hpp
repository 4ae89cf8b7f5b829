#pragma once
// String operations over the UTF-16 ranges that accessibility reports.

#include <optional>
#include <string>
#include <string_view>

#include "DaxelInsertion/Abstractions/AccessibilityBackend.hpp"

namespace daxel::insertion::TextSplicing {

/// The part of the text in the range, or none when the range does not lie inside it.
std::optional<std::string> substring(std::string_view text, AXTextRange range);
/// The text with the range replaced, or none when the range does not lie inside it.
std::optional<std::string> splice(std::string_view text, AXTextRange range, std::string_view replacement);
/// Line endings, no-break spaces, typographic quotes and line and paragraph separators folded,
/// for comparing field values.
std::string normalized(std::string_view text);
/// Line endings unified and trailing line feeds removed.
std::string sanitizedForInsertion(std::string_view text);
/// Whether `haystack` holds `needle` once both are normalised.
bool containsNormalized(std::string_view haystack, std::string_view needle);
bool equalNormalized(std::string_view a, std::string_view b);
/// The text's length in UTF-16 code units.
int64_t length(std::string_view text);

}  // namespace daxel::insertion::TextSplicing
