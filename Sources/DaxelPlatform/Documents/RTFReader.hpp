#pragma once
// A small reader of RTF documents: the plain text of the body, with \'hh bytes decoded in the
// document's \ansicpg code page (Windows-1252 when it names none) and \uN characters with \ucN
// fallback characters skipped. Destinations that hold no body text (font and colour tables,
// style sheets, document information, pictures, field instructions, \* groups) are left out.

#include <optional>
#include <string>
#include <string_view>

namespace daxel::RTFReader {

/// The text in UTF-8; none when the bytes do not begin as an RTF document ("{\rtf").
std::optional<std::string> plainText(std::string_view document);

}  // namespace daxel::RTFReader
