#pragma once
// CommonMark's inline rules over one block of text: emphasis and strong emphasis by delimiter
// runs, code spans, inline links and backslash escapes; and strike-through between runs of one
// or two tildes of the same length, as GitHub's Markdown has it. Block syntax is not interpreted and white
// space stays as written (line feeds and runs of spaces included). Any input parses: what does
// not form a construct stays text, so malformed input gives a partial result, never a failure.

#include <cstddef>
#include <string_view>
#include <vector>

#include "DaxelUI/Chat/Model/AttributedText.hpp"

namespace daxel::ui::InlineMarkdown {

/// The characters that can begin inline syntax (escapes, code, emphasis, struck text, links):
/// text without any of them parses to itself.
inline constexpr std::string_view syntaxCharacters = "\\`*_~[]";

AttributedText parse(std::string_view text);

/// A code span: the byte range from its opening backticks to the end of its closing ones.
struct CodeSpan {
    std::size_t from = 0;
    std::size_t to = 0;
    bool operator==(const CodeSpan&) const = default;
};
/// The code spans `parse` finds, in order: a run of backticks opens one when a later run of the
/// same length closes it; an escaped backtick opens none.
std::vector<CodeSpan> codeSpans(std::string_view text);

}  // namespace daxel::ui::InlineMarkdown
