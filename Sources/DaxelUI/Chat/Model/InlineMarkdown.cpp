#include "DaxelUI/Chat/Model/InlineMarkdown.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/Text.hpp"

namespace daxel::ui::InlineMarkdown {

namespace {

bool isASCIIPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

/// Punctuation for the flanking rules: ASCII punctuation and the Unicode P and S categories.
bool isPunctuation(char32_t cp) {
    if (cp < 0x80) return isASCIIPunctuation(static_cast<char>(cp));
    return Text::isPunctuation(cp) || Text::isSymbol(cp);
}

/// The code point that ends right before `offset`; none at the start.
std::optional<char32_t> codePointBefore(std::string_view text, std::size_t offset) {
    if (offset == 0) return std::nullopt;
    std::size_t start = offset - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && offset - start < 4) --start;
    std::size_t at = start;
    char32_t cp = Text::decodeCodePoint(text, at);
    return at == offset ? cp : U'\uFFFD';
}

std::optional<char32_t> codePointAt(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return std::nullopt;
    return Text::decodeCodePoint(text, offset);
}

std::size_t runLength(std::string_view text, std::size_t i, char c) {
    std::size_t end = i;
    while (end < text.size() && text[end] == c) ++end;
    return end - i;
}

/// A piece of the parsed text, in reading order.
struct Node {
    enum class Kind { text, delimiter, code, bracket };
    Kind kind = Kind::text;
    std::string text;  // text and code content; a delimiter's or bracket's characters
    // Delimiter runs
    char delimiter = 0;
    std::size_t count = 0;     // characters still unmatched
    std::size_t original = 0;  // length of the run as written
    bool canOpen = false;
    bool canClose = false;
};

struct Delimiter {
    std::size_t node = 0;
    std::ptrdiff_t previous = -1;
    std::ptrdiff_t next = -1;
    bool alive = true;
};

struct Bracket {
    std::size_t node = 0;
    std::size_t delimiterBottom = 0;  // delimiters from here on lie inside the bracket
    bool active = true;
};

struct Link {
    std::size_t from = 0;  // nodes [from, to) carry the link
    std::size_t to = 0;
    std::string destination;
};

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text), spans_(codeSpans(text)) {}

    AttributedText run() {
        std::size_t i = 0;
        while (i < text_.size()) {
            const char c = text_[i];
            if (c == '\\') i = backslash(i);
            else if (c == '`') i = backticks(i);
            else if (c == '*' || c == '_' || c == '~') i = delimiterRun(i);
            else if (c == '[') i = openBracket(i);
            else if (c == ']') i = closeBracket(i);
            else i = plain(i);
        }
        processEmphasis(0);
        return output();
    }

private:
    std::string_view text_;
    std::vector<Node> nodes_;
    std::vector<Delimiter> delimiters_;
    std::ptrdiff_t lastDelimiter_ = -1;
    std::vector<Bracket> brackets_;
    std::vector<Link> links_;
    std::vector<int> emphasis_, strong_, struck_;  // difference arrays over the nodes
    std::vector<CodeSpan> spans_;
    std::size_t nextSpan_ = 0;

    void addText(std::string_view text) {
        if (!nodes_.empty() && nodes_.back().kind == Node::Kind::text) nodes_.back().text += text;
        else nodes_.push_back(Node{Node::Kind::text, std::string(text)});
    }

    std::size_t plain(std::size_t i) {
        std::size_t end = text_.find_first_of(syntaxCharacters, i);
        if (end == std::string_view::npos) end = text_.size();
        addText(text_.substr(i, end - i));
        return end;
    }

    std::size_t backslash(std::size_t i) {
        if (i + 1 < text_.size() && isASCIIPunctuation(text_[i + 1])) {
            addText(text_.substr(i + 1, 1));
            return i + 2;
        }
        if (i + 1 < text_.size() && text_[i + 1] == '\n') {  // a hard line break keeps its line feed
            addText("\n");
            return i + 2;
        }
        addText("\\");
        return i + 1;
    }

    std::size_t runLength(std::size_t i, char c) const { return InlineMarkdown::runLength(text_, i, c); }

    std::size_t backticks(std::size_t i) {
        while (nextSpan_ < spans_.size() && spans_[nextSpan_].from < i) ++nextSpan_;
        const std::size_t length = runLength(i, '`');
        if (nextSpan_ == spans_.size() || spans_[nextSpan_].from != i) {
            addText(text_.substr(i, length));
            return i + length;
        }
        const auto span = spans_[nextSpan_++];
        std::string content(text_.substr(i + length, span.to - i - 2 * length));
        const bool allSpaces = content.find_first_not_of(' ') == std::string::npos;
        if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' && !allSpaces)
            content = content.substr(1, content.size() - 2);
        nodes_.push_back(Node{Node::Kind::code, std::move(content)});
        return span.to;
    }

    std::size_t delimiterRun(std::size_t i) {
        const char c = text_[i];
        const std::size_t length = runLength(i, c);
        const auto before = codePointBefore(text_, i);
        const auto after = codePointAt(text_, i + length);
        const bool beforeSpace = !before || Text::isWhiteSpace(*before);
        const bool afterSpace = !after || Text::isWhiteSpace(*after);
        const bool beforePunct = before && isPunctuation(*before);
        const bool afterPunct = after && isPunctuation(*after);
        const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
        const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
        Node node{Node::Kind::delimiter, std::string(length, c), c, length, length};
        if (c == '*' || c == '~') {
            node.canOpen = left;
            node.canClose = right;
        } else {
            node.canOpen = left && (!right || beforePunct);
            node.canClose = right && (!left || afterPunct);
        }
        nodes_.push_back(std::move(node));
        delimiters_.push_back(Delimiter{nodes_.size() - 1, lastDelimiter_, -1, true});
        const auto index = static_cast<std::ptrdiff_t>(delimiters_.size() - 1);
        if (lastDelimiter_ >= 0) delimiters_[static_cast<std::size_t>(lastDelimiter_)].next = index;
        lastDelimiter_ = index;
        return i + length;
    }

    std::size_t openBracket(std::size_t i) {
        nodes_.push_back(Node{Node::Kind::bracket, "["});
        brackets_.push_back(Bracket{nodes_.size() - 1, delimiters_.size(), true});
        return i + 1;
    }

    std::size_t closeBracket(std::size_t i) {
        if (brackets_.empty()) {
            addText("]");
            return i + 1;
        }
        Bracket opener = brackets_.back();
        brackets_.pop_back();
        if (!opener.active) {
            addText("]");
            return i + 1;
        }
        std::string destination;
        auto end = inlineLinkTail(i + 1, destination);
        if (!end) {
            addText("]");
            return i + 1;
        }
        processEmphasis(opener.delimiterBottom);
        nodes_[opener.node].kind = Node::Kind::text;
        nodes_[opener.node].text.clear();
        links_.push_back(Link{opener.node + 1, nodes_.size(), std::move(destination)});
        for (auto& b : brackets_) b.active = false;  // no link inside a link
        nodes_.push_back(Node{Node::Kind::text, ""});  // keeps what follows out of the link's last node
        return *end;
    }

    std::size_t skipSpaces(std::size_t i) const {
        bool lineFeed = false;
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t' || (text_[i] == '\n' && !lineFeed))) {
            if (text_[i] == '\n') lineFeed = true;
            ++i;
        }
        return i;
    }

    /// Reads "(destination "title")" at `i`; the offset after it, or none.
    std::optional<std::size_t> inlineLinkTail(std::size_t i, std::string& destination) const {
        if (i >= text_.size() || text_[i] != '(') return std::nullopt;
        i = skipSpaces(i + 1);
        if (i < text_.size() && text_[i] == '<') {
            ++i;
            while (i < text_.size() && text_[i] != '>') {
                if (text_[i] == '\n' || text_[i] == '<') return std::nullopt;
                if (text_[i] == '\\' && i + 1 < text_.size() && isASCIIPunctuation(text_[i + 1])) ++i;
                destination += text_[i++];
            }
            if (i >= text_.size()) return std::nullopt;
            ++i;
        } else {
            int depth = 0;
            while (i < text_.size()) {
                const auto ch = static_cast<unsigned char>(text_[i]);
                if (ch <= ' ' || ch == 0x7F) break;
                if (ch == '\\' && i + 1 < text_.size() && isASCIIPunctuation(text_[i + 1])) {
                    destination += text_[i + 1];
                    i += 2;
                    continue;
                }
                if (ch == '(') {
                    if (++depth > 32) return std::nullopt;
                } else if (ch == ')') {
                    if (depth == 0) break;
                    --depth;
                }
                destination += text_[i++];
            }
            if (depth != 0) return std::nullopt;
        }
        const std::size_t afterDestination = i;
        i = skipSpaces(i);
        if (i < text_.size() && i > afterDestination && (text_[i] == '"' || text_[i] == '\'' || text_[i] == '(')) {
            const char close = text_[i] == '(' ? ')' : text_[i];
            std::size_t j = i + 1;
            while (j < text_.size() && text_[j] != close) {
                if (text_[j] == '\\' && j + 1 < text_.size()) ++j;
                ++j;
            }
            if (j >= text_.size()) return std::nullopt;
            i = skipSpaces(j + 1);
        }
        if (i >= text_.size() || text_[i] != ')') return std::nullopt;
        return i + 1;
    }

    void unlink(std::size_t d) {
        auto& del = delimiters_[d];
        if (!del.alive) return;
        del.alive = false;
        if (del.previous >= 0) delimiters_[static_cast<std::size_t>(del.previous)].next = del.next;
        if (del.next >= 0) delimiters_[static_cast<std::size_t>(del.next)].previous = del.previous;
        if (lastDelimiter_ == static_cast<std::ptrdiff_t>(d)) lastDelimiter_ = del.previous;
    }

    void mark(std::vector<int>& diff, std::size_t openerNode, std::size_t closerNode) {
        if (diff.size() < nodes_.size() + 1) diff.resize(nodes_.size() + 1, 0);
        diff[openerNode + 1] += 1;
        diff[closerNode] -= 1;
    }

    /// CommonMark's process-emphasis over the delimiters from `bottom` on; removes them all.
    void processEmphasis(std::size_t bottom) {
        std::ptrdiff_t closer = -1;
        for (std::size_t d = bottom; d < delimiters_.size(); ++d)
            if (delimiters_[d].alive) {
                closer = static_cast<std::ptrdiff_t>(d);
                break;
            }
        // The lowest delimiter index an opener search may reach, by character, length mod 3
        // and whether the closer can open.
        std::array<std::ptrdiff_t, 12> openersBottom;
        openersBottom.fill(static_cast<std::ptrdiff_t>(bottom) - 1);
        // For tildes: by the run's length, one or two.
        std::array<std::ptrdiff_t, 2> tildeOpenersBottom;
        tildeOpenersBottom.fill(static_cast<std::ptrdiff_t>(bottom) - 1);
        while (closer >= 0) {
            auto& c = delimiters_[static_cast<std::size_t>(closer)];
            Node& cn = nodes_[c.node];
            if (!cn.canClose) {
                closer = c.next;
                continue;
            }
            if (cn.delimiter == '~') {
                closer = strikethrough(static_cast<std::size_t>(closer), bottom, tildeOpenersBottom);
                continue;
            }
            const std::size_t slot = (cn.delimiter == '*' ? 0 : 6) + (cn.original % 3) * 2 + (cn.canOpen ? 1 : 0);
            std::ptrdiff_t opener = c.previous;
            bool found = false;
            while (opener >= static_cast<std::ptrdiff_t>(bottom) && opener > openersBottom[slot]) {
                const auto& o = delimiters_[static_cast<std::size_t>(opener)];
                const Node& on = nodes_[o.node];
                if (on.delimiter == cn.delimiter && on.canOpen) {
                    const bool oddMatch = (on.canClose || cn.canOpen) && (on.original + cn.original) % 3 == 0 &&
                                          !(on.original % 3 == 0 && cn.original % 3 == 0);
                    if (!oddMatch) {
                        found = true;
                        break;
                    }
                }
                opener = o.previous;
            }
            if (!found) {
                openersBottom[slot] = c.previous;
                const auto next = c.next;
                if (!cn.canOpen) unlink(static_cast<std::size_t>(closer));
                closer = next;
                continue;
            }
            auto& o = delimiters_[static_cast<std::size_t>(opener)];
            Node& on = nodes_[o.node];
            const std::size_t use = (cn.count >= 2 && on.count >= 2) ? 2 : 1;
            on.count -= use;
            cn.count -= use;
            mark(use == 2 ? strong_ : emphasis_, o.node, c.node);
            for (auto between = o.next; between >= 0 && between != closer;) {
                const auto next = delimiters_[static_cast<std::size_t>(between)].next;
                unlink(static_cast<std::size_t>(between));
                between = next;
            }
            if (on.count == 0) unlink(static_cast<std::size_t>(opener));
            if (cn.count == 0) {
                const auto next = c.next;
                unlink(static_cast<std::size_t>(closer));
                closer = next;
            }
        }
        for (std::size_t d = bottom; d < delimiters_.size(); ++d) unlink(d);
    }

    /// A closing run of tildes: struck text back to the nearest opening run of the same length
    /// (one or two), the runs between dropped; the next closer to look at.
    std::ptrdiff_t strikethrough(std::size_t closer, std::size_t bottom, std::array<std::ptrdiff_t, 2>& openersBottom) {
        auto& c = delimiters_[closer];
        Node& cn = nodes_[c.node];
        const auto next = c.next;
        std::ptrdiff_t opener = -1;
        if (cn.original <= 2) {
            const std::ptrdiff_t floor = openersBottom[cn.original - 1];
            for (auto o = c.previous; o >= static_cast<std::ptrdiff_t>(bottom) && o > floor;
                 o = delimiters_[static_cast<std::size_t>(o)].previous) {
                const Node& on = nodes_[delimiters_[static_cast<std::size_t>(o)].node];
                if (on.delimiter == '~' && on.canOpen && on.original == cn.original) {
                    opener = o;
                    break;
                }
            }
            if (opener < 0) openersBottom[cn.original - 1] = c.previous;
        }
        if (opener < 0) {
            if (!cn.canOpen) unlink(closer);
            return next;
        }
        auto& o = delimiters_[static_cast<std::size_t>(opener)];
        nodes_[o.node].count = 0;
        cn.count = 0;
        mark(struck_, o.node, c.node);
        for (auto between = o.next; between >= 0 && between != static_cast<std::ptrdiff_t>(closer);) {
            const auto after = delimiters_[static_cast<std::size_t>(between)].next;
            unlink(static_cast<std::size_t>(between));
            between = after;
        }
        unlink(static_cast<std::size_t>(opener));
        unlink(closer);
        return next;
    }

    AttributedText output() {
        emphasis_.resize(nodes_.size() + 1, 0);
        strong_.resize(nodes_.size() + 1, 0);
        struck_.resize(nodes_.size() + 1, 0);
        AttributedText out;
        int emphasis = 0, strong = 0, struck = 0;
        std::size_t link = 0;
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            emphasis += emphasis_[i];
            strong += strong_[i];
            struck += struck_[i];
            while (link < links_.size() && links_[link].to <= i) ++link;
            const bool inLink = link < links_.size() && links_[link].from <= i;
            const Node& node = nodes_[i];
            TextAttributes attributes;
            attributes.emphasis = emphasis > 0;
            attributes.strong = strong > 0;
            attributes.strikethrough = struck > 0;
            if (inLink) attributes.link = links_[link].destination;
            // A link's first node starts a run of its own, so two links side by side stay apart.
            const bool join = !(inLink && i == links_[link].from);
            switch (node.kind) {
            case Node::Kind::text:
            case Node::Kind::bracket:
                out.append(node.text, attributes, join);
                break;
            case Node::Kind::delimiter:
                // Matched characters are taken from the inner side of the run.
                out.append(std::string(node.count, node.delimiter), attributes, join);
                break;
            case Node::Kind::code:
                attributes.code = true;
                out.append(node.text, attributes, join);
                break;
            }
        }
        return out;
    }
};

}  // namespace

AttributedText parse(std::string_view text) { return Parser(text).run(); }

std::vector<CodeSpan> codeSpans(std::string_view text) {
    std::vector<CodeSpan> spans;
    if (text.find('`') == std::string_view::npos) return spans;
    // Backtick runs as (length, start), sorted, so each closing run is found by a binary search
    // instead of a scan.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size() && isASCIIPunctuation(text[i + 1])) {
            i += 2;
        } else if (text[i] == '`') {
            const std::size_t length = runLength(text, i, '`');
            runs.emplace_back(length, i);
            i += length;
        } else {
            ++i;
        }
    }
    std::sort(runs.begin(), runs.end());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size() && isASCIIPunctuation(text[i + 1])) {
            i += 2;
            continue;
        }
        if (text[i] != '`') {
            ++i;
            continue;
        }
        const std::size_t length = runLength(text, i, '`');
        auto closing = std::upper_bound(runs.begin(), runs.end(), std::pair{length, i});
        if (closing == runs.end() || closing->first != length) {
            i += length;
            continue;
        }
        spans.push_back(CodeSpan{i, closing->second + length});
        i = closing->second + length;
    }
    return spans;
}

}  // namespace daxel::ui::InlineMarkdown
