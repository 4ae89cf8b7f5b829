#pragma once
// Reply text as display blocks (paragraphs, headings, list items, quotes and fenced code), the
// inline text of a block as attributed text whose citation markers are links that still read
// "[2]", the citation number of a clicked link, and the reply without its markers for copying.
// Every operation depends only on its arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelUI/Chat/Model/AttributedText.hpp"

namespace daxel::ui {

struct ChatMarkdownBlock {
    /// Consecutive ordinary lines, each trimmed, joined with line feeds.
    struct Paragraph {
        std::string text;
        bool operator==(const Paragraph&) const = default;
    };
    struct Heading {
        int level = 1;  ///< 1 to 6
        std::string text;
        bool operator==(const Heading&) const = default;
    };
    struct ListItem {
        std::string marker;  ///< "•", or the item's number and "."
        std::string text;
        int indent = 0;  ///< nesting depth from the leading blanks
        bool operator==(const ListItem&) const = default;
    };
    /// Consecutive quoted lines without their ">", trimmed, joined with line feeds.
    struct Quote {
        std::string text;
        bool operator==(const Quote&) const = default;
    };
    /// A fenced block: the lines between the fences exactly as written.
    struct Code {
        std::optional<std::string> language;
        std::string text;
        bool operator==(const Code&) const = default;
    };
    using Value = std::variant<Paragraph, Heading, ListItem, Quote, Code>;
    Value value;

    static ChatMarkdownBlock paragraph(std::string text) { return {Paragraph{std::move(text)}}; }
    static ChatMarkdownBlock heading(int level, std::string text) { return {Heading{level, std::move(text)}}; }
    static ChatMarkdownBlock listItem(std::string marker, std::string text, int indent) {
        return {ListItem{std::move(marker), std::move(text), indent}};
    }
    static ChatMarkdownBlock quote(std::string text) { return {Quote{std::move(text)}}; }
    static ChatMarkdownBlock code(std::optional<std::string> language, std::string text) {
        return {Code{std::move(language), std::move(text)}};
    }

    bool operator==(const ChatMarkdownBlock&) const = default;
};
DAXEL_HASHABLE(ChatMarkdownBlock::Paragraph, text)
DAXEL_HASHABLE(ChatMarkdownBlock::Heading, level, text)
DAXEL_HASHABLE(ChatMarkdownBlock::ListItem, marker, text, indent)
DAXEL_HASHABLE(ChatMarkdownBlock::Quote, text)
DAXEL_HASHABLE(ChatMarkdownBlock::Code, language, text)
inline size_t hashValue(const ChatMarkdownBlock& b) { return hashOf(b.value); }

class ChatMarkdown {
public:
    /// The scheme of citation links: the scheme, "://" and the citation's number.
    static constexpr std::string_view citationScheme = "corvanelle-cite";

    static std::vector<ChatMarkdownBlock> blocks(std::string_view reply);
    /// The inline text of one block; markers "[1]" to "[citationCount]" become citation links.
    static AttributedText inlineText(std::string_view text, int64_t citationCount);
    /// The number of a citation link; none for any other address.
    static std::optional<int64_t> citationNumber(std::string_view url);
    /// The reply without its citation markers, for the clipboard and for spoken announcements.
    static std::string copyText(std::string_view reply);
    /// The reply as a screen reader speaks it: the words its blocks show, one block a line, with
    /// no emphasis or code marks, links by their text and list items after their markers.
    static std::string spokenText(std::string_view reply);
    /// `spokenText` of a reply whose line breaks were folded into spaces (a preview or an excerpt),
    /// on one line: a heading's hashes after a space start a line again, and so does a list's marker
    /// where a list may be (at the start, after a colon, or after another item or a heading).
    static std::string spokenLine(std::string_view folded);
    /// A conversation's title as it is shown and spoken: the words of `spokenLine`, without the
    /// marks a model's Markdown left there, also those whose partner the title's cleaning cut off
    /// its ends (runs of two or more "*" or "_", and backticks).
    static std::string plainTitle(std::string_view title);

private:
    static std::optional<ChatMarkdownBlock> heading(std::string_view trimmedLine);
    static std::optional<ChatMarkdownBlock> listItem(std::string_view line);
    static std::string linkCitations(std::string_view text, int64_t citationCount);
    static void restoreCitationBrackets(AttributedText& text);
    static void linkBareURLs(AttributedText& text);
};

}  // namespace daxel::ui
