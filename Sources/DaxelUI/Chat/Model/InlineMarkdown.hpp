#pragma once
// CommonMark's inline rules over one block of text: emphasis and strong emphasis by delimiter
// runs, code spans, inline links and backslash escapes. Block syntax is not interpreted and white
// space stays as written (line feeds and runs of spaces included). Any input parses: what does
// not form a construct stays text, so malformed input gives a partial result, never a failure.

#include <string_view>

#include "DaxelUI/Chat/Model/AttributedText.hpp"

namespace daxel::ui::InlineMarkdown {

AttributedText parse(std::string_view text);

}  // namespace daxel::ui::InlineMarkdown
