#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"

#include <algorithm>
#include <charconv>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelUI/Chat/Model/InlineMarkdown.hpp"
#include "DaxelUI/Chat/Model/LinkDetector.hpp"

namespace daxel::ui {

namespace {

constexpr std::string_view fence = "```";

bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

/// A code point that continues the character before it rather than starting one: marks, the
/// zero-width joiner, variation selectors and emoji skin tones.
bool isExtender(char32_t cp) {
    return Text::isMark(cp) || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF) ||
           (cp >= 0x1F3FB && cp <= 0x1F3FF);
}

/// The offset of the "]" that closes a marker opened at `open`: 1 to 3 characters between the
/// brackets, each numeric. The scan stops at the first character that cannot belong to one, so
/// a text full of "[" is read once.
std::optional<std::size_t> numericMarkerEnd(std::string_view text, std::size_t open) {
    std::size_t i = open + 1;
    int starts = 0;
    while (i < text.size()) {
        if (text[i] == ']') {
            if (starts == 0) return std::nullopt;
            const auto content = text.substr(open + 1, i - open - 1);
            const auto characters = Text::graphemes(content);
            if (characters.empty() || characters.size() > 3) return std::nullopt;
            for (auto character : characters) {
                std::size_t at = 0;
                if (!Text::isNumeric(Text::decodeCodePoint(character, at))) return std::nullopt;
            }
            return i;
        }
        const char32_t cp = Text::decodeCodePoint(text, i);
        if (isExtender(cp)) {
            if (starts == 0) return std::nullopt;
            continue;
        }
        if (!Text::isNumeric(cp) || ++starts > 3) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// MARK: - Blocks

std::optional<ChatMarkdownBlock> ChatMarkdown::heading(std::string_view trimmedLine) {
    std::size_t level = 0;
    while (level < trimmedLine.size() && trimmedLine[level] == '#') ++level;
    if (level < 1 || level > 6 || level >= trimmedLine.size() || trimmedLine[level] != ' ') return std::nullopt;
    return ChatMarkdownBlock::heading(static_cast<int>(level), std::string(Text::trimmingSpacesAndTabs(trimmedLine.substr(level))));
}

std::optional<ChatMarkdownBlock> ChatMarkdown::listItem(std::string_view line) {
    std::size_t width = 0, i = 0;
    for (; i < line.size() && (line[i] == ' ' || line[i] == '\t'); ++i) width += line[i] == '\t' ? 4 : 1;
    const int indent = static_cast<int>(width / 2);
    const auto rest = line.substr(i);
    if (rest.empty()) return std::nullopt;

    for (std::string_view bullet : {"-", "*", "+", "\u2022"}) {
        if (rest.substr(0, bullet.size()) == bullet && rest.size() > bullet.size() && rest[bullet.size()] == ' ')
            return ChatMarkdownBlock::listItem("\u2022", std::string(Text::trimmingSpacesAndTabs(rest.substr(bullet.size() + 1))), indent);
    }

    std::size_t at = 0, digits = 0;
    while (at < rest.size()) {
        std::size_t next = at;
        if (!Text::isNumeric(Text::decodeCodePoint(rest, next))) break;
        at = next;
        ++digits;
    }
    if (digits < 1 || digits > 3 || at + 1 >= rest.size()) return std::nullopt;
    if ((rest[at] != '.' && rest[at] != ')') || rest[at + 1] != ' ') return std::nullopt;
    return ChatMarkdownBlock::listItem(std::string(rest.substr(0, at)) + ".",
                                       std::string(Text::trimmingSpacesAndTabs(rest.substr(at + 2))), indent);
}

std::vector<ChatMarkdownBlock> ChatMarkdown::blocks(std::string_view reply) {
    std::vector<ChatMarkdownBlock> out;
    std::vector<std::string> paragraph, quote;
    struct Fence {
        std::optional<std::string> language;
        std::vector<std::string> lines;
    };
    std::optional<Fence> open;
    auto flushParagraph = [&] {
        if (paragraph.empty()) return;
        out.push_back(ChatMarkdownBlock::paragraph(joined(paragraph)));
        paragraph.clear();
    };
    auto flushQuote = [&] {
        if (quote.empty()) return;
        out.push_back(ChatMarkdownBlock::quote(joined(quote)));
        quote.clear();
    };

    std::size_t start = 0;
    while (start <= reply.size()) {
        std::size_t end = reply.find('\n', start);
        if (end == std::string_view::npos) end = reply.size();
        std::string_view line = reply.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto trimmed = Text::trimmingSpacesAndTabs(line);

        if (open) {
            if (trimmed.substr(0, fence.size()) == fence) {
                out.push_back(ChatMarkdownBlock::code(std::move(open->language), joined(open->lines)));
                open.reset();
            } else {
                open->lines.emplace_back(line);
            }
        } else if (trimmed.substr(0, fence.size()) == fence) {
            flushParagraph();
            flushQuote();
            auto language = Text::trimmingSpacesAndTabs(trimmed.substr(fence.size()));
            open = Fence{language.empty() ? std::nullopt : std::optional<std::string>(language), {}};
        } else if (trimmed.empty()) {
            flushParagraph();
            flushQuote();
        } else if (auto h = heading(trimmed)) {
            flushParagraph();
            flushQuote();
            out.push_back(std::move(*h));
        } else if (trimmed.front() == '>') {
            flushParagraph();
            quote.emplace_back(Text::trimmingSpacesAndTabs(trimmed.substr(1)));
        } else if (auto item = listItem(line)) {
            flushParagraph();
            flushQuote();
            out.push_back(std::move(*item));
        } else {
            flushQuote();
            paragraph.emplace_back(trimmed);
        }
    }
    flushParagraph();
    flushQuote();
    if (open) out.push_back(ChatMarkdownBlock::code(std::move(open->language), joined(open->lines)));
    return out;
}

// MARK: - Inline text and citation links

std::string ChatMarkdown::linkCitations(std::string_view text, int64_t citationCount) {
    if (citationCount <= 0 || text.find('[') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + 64);
    // Code is what the inline parser reads as code spans: a marker there stays as written, and
    // no link syntax is put where the parser would show it as code.
    const auto spans = InlineMarkdown::codeSpans(text);
    std::size_t nextSpan = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (nextSpan < spans.size() && spans[nextSpan].from == i) {
            out += text.substr(i, spans[nextSpan].to - i);
            i = spans[nextSpan++].to;
            continue;
        }
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '[') {  // an escaped bracket is no marker
            out += text.substr(i, 2);
            i += 2;
            continue;
        }
        if (c != '[') {
            out += c;
            ++i;
            continue;
        }
        // Only ASCII digits read as a number, so a citation's content is one to three of them.
        std::size_t close = i + 1;
        while (close < text.size() && close - i <= 3 && isASCIIDigit(text[close])) ++close;
        const bool shaped = close > i + 1 && close - i <= 4 && close < text.size() && text[close] == ']';
        int64_t n = 0;
        if (shaped) std::from_chars(text.data() + i + 1, text.data() + close, n);
        const bool beforeLink = close + 1 < text.size() && text[close + 1] == '(';
        if (!shaped || n < 1 || n > citationCount || beforeLink) {
            out += '[';
            ++i;
            continue;
        }
        const auto number = std::to_string(n);
        out += "[" + number + "](" + std::string(citationScheme) + "://" + number + ")";
        i = close + 1;
    }
    return out;
}

std::optional<int64_t> ChatMarkdown::citationNumber(std::string_view url) {
    if (url.substr(0, citationScheme.size()) != citationScheme || url.substr(citationScheme.size(), 1) != ":")
        return std::nullopt;
    const auto components = URLComponents::parse(url);
    if (!components) return std::nullopt;
    const auto host = components->host();
    if (!host || host->empty()) return std::nullopt;
    std::string_view digits = *host;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (!isASCIIDigit(c)) return std::nullopt;
    // Read with its sign so that the most negative value fits.
    const std::string signedText = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

void ChatMarkdown::restoreCitationBrackets(AttributedText& text) {
    const auto& runs = text.runs();
    for (std::size_t i = runs.size(); i-- > 0;) {
        if (!runs[i].attributes.link) continue;
        if (auto n = citationNumber(*runs[i].attributes.link)) text.replaceRunText(i, "[" + std::to_string(*n) + "]");
    }
}

void ChatMarkdown::linkBareURLs(AttributedText& text) {
    const auto plain = text.string();
    for (const auto& match : LinkDetector::links(plain)) {
        // An address written out in the citation scheme is text, never a citation.
        if (citationNumber(match.url) || text.hasLink(match.from, match.to)) continue;
        text.setLink(match.from, match.to, match.url);
    }
}

AttributedText ChatMarkdown::inlineText(std::string_view text, int64_t citationCount) {
    const std::string linked = linkCitations(text, citationCount);
    AttributedText out = InlineMarkdown::parse(linked);
    // A citation link the parser did not take as a link (one that lands in another link's
    // address, say) would show its address; such a block is read as it was written.
    const std::string address = std::string(citationScheme) + "://";
    if (linked.size() != text.size() && out.string().find(address) != std::string::npos &&
        text.find(address) == std::string_view::npos)
        out = InlineMarkdown::parse(text);
    restoreCitationBrackets(out);
    linkBareURLs(out);
    return out;
}

// MARK: - Copy text

std::string ChatMarkdown::copyText(std::string_view reply) {
    std::string out;
    out.reserve(reply.size());
    for (std::size_t i = 0; i < reply.size();) {
        if (reply[i] == '[') {
            if (auto close = numericMarkerEnd(reply, i)) {
                if (!out.empty() && out.back() == ' ') out.pop_back();
                i = *close + 1;
                continue;
            }
        }
        out += reply[i++];
    }
    return out;
}

std::string ChatMarkdown::spokenText(std::string_view reply) {
    std::string out;
    for (const auto& block : blocks(copyText(reply))) {
        const std::string line = std::visit(
            [](const auto& b) -> std::string {
                using B = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<B, ChatMarkdownBlock::Code>) return b.text;
                else if constexpr (std::is_same_v<B, ChatMarkdownBlock::ListItem>)
                    return b.marker + " " + inlineText(b.text, 0).string();
                else return inlineText(b.text, 0).string();
            },
            block.value);
        if (line.empty()) continue;
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

std::string ChatMarkdown::spokenLine(std::string_view folded) {
    const auto startsBlock = [](std::string_view rest) { return heading(rest).has_value(); };
    const auto startsItem = [](std::string_view rest) { return rest.empty() || rest[0] == ' ' ? false : listItem(rest).has_value(); };
    std::string lines;
    lines.reserve(folded.size());
    bool inList = startsBlock(folded) || startsItem(folded);
    char lastWordEnd = 0;  // the last character before the spaces at hand
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (i > 0 && folded[i - 1] == ' ' && folded[i] != ' ') {
            const std::string_view rest = folded.substr(i);
            const bool isHeading = startsBlock(rest);
            const bool isItem = !isHeading && startsItem(rest) && (inList || lastWordEnd == ':');
            if (isHeading || isItem) {
                while (!lines.empty() && lines.back() == ' ') lines.pop_back();
                lines += '\n';
                inList = true;
            }
        }
        if (folded[i] != ' ') lastWordEnd = folded[i];
        lines += folded[i];
    }
    std::string out = spokenText(lines);
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

std::string ChatMarkdown::plainTitle(std::string_view title) {
    const std::string words = spokenLine(title);
    std::string out;
    out.reserve(words.size());
    for (std::size_t i = 0; i < words.size();) {
        const char c = words[i];
        if (c == '`') {
            ++i;
            continue;
        }
        if (c == '*' || c == '_') {
            std::size_t end = i;
            while (end < words.size() && words[end] == c) ++end;
            if (end - i >= 2) {
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    // The spaces a mark stood between, one each, and none at the ends.
    std::string tidy;
    tidy.reserve(out.size());
    for (char c : out)
        if (c != ' ' || (!tidy.empty() && tidy.back() != ' ')) tidy += c;
    while (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
    return tidy.empty() ? std::string(title) : tidy;
}

}  // namespace daxel::ui
