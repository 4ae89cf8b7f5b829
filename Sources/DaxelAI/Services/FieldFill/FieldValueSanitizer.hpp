#pragma once
// Turns a raw value (a model's answer or a candidate read from memory) into exactly the text
// typed into a field: fences, labels, wrapping quotes and Markdown removed, lines joined or
// kept as the field takes them, the value picked out for typed fields and cut to the field's
// limit. An empty result means nothing usable; a value carrying a redaction marker is never
// typed.

#include <cstddef>
#include <string>
#include <string_view>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"

namespace daxel::FieldValueSanitizer {

std::string sanitize(std::string_view raw, FieldInputType type, bool isMultiline);
/// The longest value, in characters, a field of the type takes.
std::size_t maxLength(FieldInputType type);

std::string stripCodeFences(std::string_view text);
/// One label pattern serves every type.
std::string stripLabelPrefix(std::string_view text, FieldInputType type);
std::string stripWrappingQuotes(std::string_view text);
std::string stripMarkdown(std::string_view text, bool keepLineStructure);
std::string collapseBlankRuns(std::string_view text);
std::string cleanPhone(std::string_view text);
std::string cleanURL(std::string_view text);
std::string truncate(std::string_view text, std::size_t limit);

}  // namespace daxel::FieldValueSanitizer
