#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsEnglishNormalizer.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"

namespace teglo {

namespace LuxText = daxel::Text;

namespace {

struct LuxRawToken {
    std::u32string text;
    std::size_t start = 0;
    std::size_t end = 0;
};

bool luxIsLetterScalar(char32_t c) { return LuxText::isLetter(c) || LuxText::isMark(c); }
bool luxIsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<LuxRawToken> luxRawTokens(std::u32string_view scalars) {
    std::vector<LuxRawToken> tokens;
    for (std::size_t i = 0; i < scalars.size();) {
        const char32_t c = scalars[i];
        if (LuxText::isWhiteSpace(c)) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (luxIsLetterScalar(c) && c <= 127) {
            while (end < scalars.size() && (luxIsAsciiLetter(scalars[end]) || scalars[end] == U'\'')) ++end;
        } else if (LuxText::isDecimalDigit(c)) {
            while (end < scalars.size() && LuxText::isDecimalDigit(scalars[end])) ++end;
        }
        tokens.push_back({std::u32string(scalars.substr(i, end - i)), i, end});
        i = end;
    }
    return tokens;
}

std::string luxUtf8(const std::u32string& scalars) {
    std::string text;
    for (const char32_t c : scalars) LuxText::appendCodePoint(text, c);
    return text;
}

struct LuxTextUnit {
    std::optional<LuxTtsG2p::Item> item;
    std::optional<std::string> punct;
    std::size_t start = 0;
    std::size_t end = 0;
};

std::vector<LuxTextUnit> luxUnitsOf(const std::vector<LuxRawToken>& tokens) {
    const auto startsWithLetter = [](const LuxRawToken& t) { return !t.text.empty() && luxIsLetterScalar(t.text[0]); };
    std::vector<LuxTextUnit> units;
    for (std::size_t i = 0; i < tokens.size();) {
        const LuxRawToken& token = tokens[i];
        const auto joinsAt = [&](std::size_t hyphen) {
            return hyphen + 1 < tokens.size() && tokens[hyphen].text == U"-" &&
                   tokens[hyphen].start == tokens[hyphen - 1].end && tokens[hyphen + 1].start == tokens[hyphen].end &&
                   startsWithLetter(tokens[hyphen + 1]);
        };
        if (startsWithLetter(token) && i + 2 < tokens.size() && joinsAt(i + 1)) {
            std::vector<std::string> parts{luxUtf8(token.text)};
            std::size_t last = i;
            while (last + 2 < tokens.size() && joinsAt(last + 1)) {
                last += 2;
                parts.push_back(luxUtf8(tokens[last].text));
            }
            units.push_back({LuxTtsG2p::Hyph{std::move(parts)}, std::nullopt, token.start, tokens[last].end});
            i = last + 1;
            continue;
        }
        if (!token.text.empty() && (luxIsLetterScalar(token.text[0]) || LuxText::isDecimalDigit(token.text[0])))
            units.push_back({LuxTtsG2p::Word{luxUtf8(token.text)}, std::nullopt, token.start, token.end});
        else
            units.push_back({std::nullopt, luxUtf8(token.text), token.start, token.end});
        ++i;
    }
    return units;
}

}  // namespace

std::string LuxTtsG2p::phonemize(std::string_view text) const {
    return phonemizeNormalized(LuxTtsEnglishNormalizer::normalize(text));
}

std::string LuxTtsG2p::phonemizeNormalized(std::string_view text) const {
    const auto units = luxUnitsOf(luxRawTokens(LuxText::codePoints(text)));
    std::vector<Item> clause;
    std::vector<bool> breakBefore;
    bool pendingBreak = false;
    std::string output;
    const auto flush = [&] {
        if (!clause.empty()) {
            std::string spoken;
            for (const auto& piece : phonemizeClause(clause, true, breakBefore))
                if (!piece.empty()) spoken += (spoken.empty() ? "" : " ") + piece;
            output += spoken;
        }
        clause.clear();
        breakBefore.clear();
    };
    static const std::string_view clauseMarks[] = {",", ".", "!", "?", ";", ":", "\u2026"};
    static const std::string_view quotesAndBrackets[] = {"\"", "'", "(", ")", "[", "]", "\u00AB", "\u00BB"};
    for (std::size_t u = 0; u < units.size(); ++u) {
        const LuxTextUnit& unit = units[u];
        if (unit.item) {
            clause.push_back(*unit.item);
            breakBefore.push_back(pendingBreak);
            pendingBreak = false;
            continue;
        }
        std::string mark = *unit.punct;
        if (mark == "\u2014" || mark == "\u2013") mark = ";";
        const bool glued = u > 0 && units[u - 1].end == unit.start && u + 1 < units.size() && units[u + 1].start == unit.end;
        if (std::find(std::begin(clauseMarks), std::end(clauseMarks), mark) != std::end(clauseMarks)) {
            if (glued && (mark == "." || mark == "!")) {
                clause.push_back(Literal{mark == "." ? "d\u02C8\u0251\u02D0t" : "\u02C8\u025Bkskl\u0259m\u02CCe\u026A\u0283\u0259n"});
                breakBefore.push_back(false);
            } else if (glued && mark == ",") {
            } else if (glued && mark == "?") {
                flush();
                pendingBreak = false;
            } else {
                flush();
                if (mark != "\u2026") output += mark + (mark == "," || mark == ";" || mark == ":" ? " " : "");
                pendingBreak = false;
            }
        } else if (std::find(std::begin(quotesAndBrackets), std::end(quotesAndBrackets), mark) !=
                   std::end(quotesAndBrackets)) {
            if (!clause.empty()) pendingBreak = true;
        }
    }
    flush();
    for (std::size_t at; (at = output.find("  ")) != std::string::npos;) output.replace(at, 2, " ");
    return std::string(LuxText::trimmingSpacesAndTabs(output));
}

}  // namespace teglo
