#pragma once
// The plain text of markup, parsed by libxml2 with the network off and without entity
// expansion: the visible text of HTML, and the body text of a DOCX's word/document.xml and of
// an ODT's content.xml. Paragraphs end with a line break.

#include <optional>
#include <string>
#include <string_view>

namespace daxel::MarkupText {

/// What a browser shows: the body's text with runs of white space collapsed, without scripts,
/// styles or the head; block elements and <br> end lines. None when nothing parses.
std::optional<std::string> htmlVisibleText(std::string_view html);
/// The w:t runs of each paragraph, w:tab as a tab, w:br and w:cr as line breaks.
std::optional<std::string> wordprocessingText(std::string_view xml);
/// The text:p and text:h paragraphs of the office body, text:s as spaces, text:tab as a tab.
std::optional<std::string> openDocumentText(std::string_view xml);

}  // namespace daxel::MarkupText
