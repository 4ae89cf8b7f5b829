#pragma once
// The pieces every language service builds its requests from: a stored source record as a
// tagged block, the date line, the escaping that keeps text inside its block, the cut of a text
// to a number of characters, and the JSON schemas of structured output.
//
// Characters are user-perceived characters (extended grapheme clusters) throughout.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::PromptFormatting {

/// What follows a text that was cut: a space, "[", U+2026, "truncated", "]" (13 characters).
inline constexpr std::string_view truncationMarker = " [\u2026truncated]";

/// The parts with the separator between each two (a user message's sections, a list's lines).
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

/// The text when it has at most `maxCharacters` characters; otherwise its first `maxCharacters`
/// characters followed by the truncation marker.
std::string truncated(std::string_view text, std::size_t maxCharacters);

/// An attribute value or a listed name made safe for one quoted line: every double quote becomes
/// a single quote, then every line feed a space.
std::string cleanedAttribute(std::string_view value);

/// The record as "<source id=... app=... captured=... [title=...] [url=...]>", a line feed, its
/// text (cut to `maxCharacters` and escaped), a line feed and "</source>".
std::string sourceBlock(const SourceRecord& record, std::size_t maxCharacters);

/// "2025-03-14 (Friday), 09:30 PDT": the instant in "en_US_POSIX" and the zone.
std::string today(Date instant, const TimeZone& zone);

/// The text with every "</" + tag, found in any letter case, written "</ " + tag in the case
/// given, so the text cannot close the block it stands in.
std::string escapeBlock(std::string_view text, std::string_view tag);

/// The text with every "</" written "</ ", so it cannot close any element it stands in.
std::string escapeClosingTags(std::string_view text);

/// The text when it has at most `maxCharacters` characters; otherwise its last `maxCharacters`
/// characters.
std::string_view lastCharacters(std::string_view text, std::size_t maxCharacters);

}  // namespace daxel::PromptFormatting

namespace daxel::SchemaBuilder {

/// {"type": "string"}, {"type": "number"}, {"type": "integer"}; built once, shared read-only.
const JSONValue& string();
const JSONValue& number();
const JSONValue& integer();
/// A list of quotes: {"type": "array", "items": object of "source_id" and "quote"}.
const JSONValue& evidence();

/// {"type": "string", "enum": [values in order]}.
JSONValue enumeration(const std::vector<std::string>& values);
/// {"type": "object", "properties": {...}, "required": [every name, in order], "additionalProperties":
/// false}. A name given twice keeps its later schema and is listed twice in "required".
JSONValue object(const std::vector<std::pair<std::string, JSONValue>>& properties);
/// The schema with "description" set, when it is a JSON object; any other value unchanged.
JSONValue described(JSONValue schema, std::string_view description);
/// {"type": "array", "items": items}.
JSONValue array(JSONValue items);

}  // namespace daxel::SchemaBuilder
