#include "lib/Pretokenizer.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace textnorm {

namespace Text = daxel::Text;

bool isEdgePunctuation(char32_t c) {
    switch (c) {
        case U'!': case U'"': case U'(': case U')': case U',': case U'.': case U':':
        case U';': case U'?': case U'[': case U']': case U'`': case U'{': case U'}':
            return true;
        default:
            return false;
    }
}

bool isInnerSplit(char32_t c) {
    switch (c) {
        case U'!': case U'\'': case U'(': case U')': case U'?': case U'[': case U']':
        case U'{': case U'}': case U'\u00A7': case U'\u2013':
            return true;
        default:
            return false;
    }
}

bool isClosing(char32_t c) {
    switch (c) {
        case U'!': case U')': case U'?': case U']': case U'}': case U'\u2013':
            return true;
        default:
            return false;
    }
}

namespace {

struct CodePoint {
    char32_t value;
    std::size_t start;
    std::size_t end;
};

void splitWord(std::string_view word, std::string_view separator, std::vector<Pretoken>& out) {
    std::vector<CodePoint> chars;
    for (std::size_t i = 0; i < word.size();) {
        const std::size_t start = i;
        const char32_t c = Text::decodeCodePoint(word, i);
        chars.push_back({c, start, i});
    }
    const auto push = [&](std::size_t start, std::size_t end) {
        out.push_back({std::string(word.substr(start, end - start)), separator});
        separator = {};
    };

    std::size_t lead = 0;
    while (lead < chars.size() && isEdgePunctuation(chars[lead].value)) ++lead;
    if (lead == chars.size()) {
        for (const auto& c : chars) push(c.start, c.end);
        return;
    }
    std::size_t trail = chars.size();
    while (trail > lead && isEdgePunctuation(chars[trail - 1].value)) --trail;

    for (std::size_t k = 0; k < lead; ++k) push(chars[k].start, chars[k].end);
    std::size_t pieceStart = chars[lead].start;
    for (std::size_t k = lead; k < trail; ++k) {
        if (!isInnerSplit(chars[k].value)) continue;
        if (chars[k].start > pieceStart) push(pieceStart, chars[k].start);
        push(chars[k].start, chars[k].end);
        pieceStart = chars[k].end;
    }
    const std::size_t coreEnd = chars[trail - 1].end;
    if (coreEnd > pieceStart) push(pieceStart, coreEnd);
    for (std::size_t k = trail; k < chars.size(); ++k) push(chars[k].start, chars[k].end);
}

}  // namespace

std::vector<Pretoken> pretokenize(std::string_view text) {
    std::vector<Pretoken> out;
    std::size_t wordStart = 0;
    bool inWord = false;
    const auto endWord = [&](std::size_t end) {
        splitWord(text.substr(wordStart, end - wordStart), out.empty() ? std::string_view() : kSpaceSeparator, out);
        inWord = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = Text::decodeCodePoint(text, i);
        if (Text::isWhiteSpace(c)) {
            if (inWord) endWord(at);
        } else if (!inWord) {
            wordStart = at;
            inWord = true;
        }
    }
    if (inWord) endWord(text.size());
    return out;
}

namespace {

bool endsWithClosing(std::string_view output) {
    if (output.empty()) return false;
    const unsigned char last = static_cast<unsigned char>(output.back());
    if (last < 0x80) return isClosing(last);
    // The only closing character outside ASCII is the en dash, E2 80 93.
    return output.size() >= 3 && output.substr(output.size() - 3) == "\u2013";
}

bool startsWithASCIIAlphanumeric(std::string_view piece) {
    if (piece.empty()) return false;
    const char c = piece.front();
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

void push_detokenized(std::string& output, std::string_view separator, std::string_view piece) {
    if (separator == kSpaceSeparator) {
        output.push_back(' ');
    } else if (separator.empty() && endsWithClosing(output) && startsWithASCIIAlphanumeric(piece)) {
        output.push_back(' ');
    }
    output.append(piece);
}

}  // namespace textnorm
