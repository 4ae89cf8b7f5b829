#include "DaxelAI/Services/FieldFill/FieldValueSanitizer.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "DaxelAI/Services/FieldFill/FieldGrounder.hpp"
#include "DaxelAI/Services/FieldFill/FieldText.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel::FieldValueSanitizer {

namespace {

const Regex& labelRegex() {
    static const Regex regex(
        "^(?i)(email( address)?|e-mail|phone( number)?|mobile|website|url|name|full name|first name|last name|company|"
        "organi[sz]ation|address|zip( code)?|postal code|postcode|subject( line)?|search( query)?|query|value|answer|"
        "message|reply)\\s*[:\\-\u2013]\\s+");
    return regex;
}
const Regex& headingRegex() {
    static const Regex regex("^\\s{0,3}#{1,6}\\s+");
    return regex;
}
const Regex& bulletRegex() {
    static const Regex regex("^\\s*([-*\u2022]|\\d+[.)])\\s+");
    return regex;
}
const Regex& linkRegex() {
    static const Regex regex("\\[([^\\]]+)\\]\\(([^)\\s]+)\\)");
    return regex;
}
const Regex& trailingSpaceRegex() {
    static const Regex regex("\\s+$");
    return regex;
}
const Regex& sanitizerEmailRegex() {
    static const Regex regex(FieldGrounder::emailPattern);
    return regex;
}
const Regex& numberRegex() {
    static const Regex regex("[-+]?\\d[\\d,]*(\\.\\d+)?");
    return regex;
}

std::vector<std::string> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

/// Removes the first match only.
std::string removingFirst(const Regex& regex, const std::string& line) {
    try {
        const auto match = regex.firstMatch(line);
        if (!match || !match->utf8[0]) return line;
        std::string out = line;
        out.erase(match->utf8[0]->location, match->utf8[0]->length);
        return out;
    } catch (const RegexError&) {
        return line;
    }
}

/// Trims any of the characters (each one code point) from both ends.
std::string trimmingCharacters(std::string_view text, std::u32string_view set) {
    std::u32string points = Text::codePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && set.find(points[begin]) != std::u32string_view::npos) ++begin;
    while (end > begin && set.find(points[end - 1]) != std::u32string_view::npos) --end;
    std::string out;
    for (std::size_t i = begin; i < end; ++i) Text::appendCodePoint(out, points[i]);
    return out;
}

std::string trimmingSpaces(std::string_view text) { return std::string(Text::trimmingSpacesAndTabs(text)); }

bool isNewline(char32_t c) { return Text::isLineBreak(c); }

/// Split at newlines, pieces trimmed of spaces, empty ones dropped, joined with one space; then
/// runs of spaces made one.
std::string joinedOnOneLine(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    for (const char32_t c : Text::codePoints(text)) {
        if (isNewline(c)) {
            pieces.push_back(std::move(current));
            current.clear();
        } else {
            Text::appendCodePoint(current, c);
        }
    }
    pieces.push_back(std::move(current));
    std::string joined;
    for (const auto& piece : pieces) {
        const std::string t = trimmingSpaces(piece);
        if (t.empty()) continue;
        if (!joined.empty()) joined.push_back(' ');
        joined.append(t);
    }
    std::string out;
    for (const auto& piece : splitKeepingEmpty(joined, ' ')) {
        if (piece.empty()) continue;
        if (!out.empty()) out.push_back(' ');
        out.append(piece);
    }
    return out;
}

}  // namespace

std::size_t maxLength(FieldInputType type) {
    switch (type) {
        case FieldInputType::email: return 254;
        case FieldInputType::phone: return 32;
        case FieldInputType::url: return 254;
        case FieldInputType::search: return 200;
        case FieldInputType::number:
        case FieldInputType::date:
        case FieldInputType::time: return 40;
        case FieldInputType::personName:
        case FieldInputType::organization: return 120;
        case FieldInputType::address: return 300;
        case FieldInputType::postalCode: return 12;
        case FieldInputType::subject: return 150;
        case FieldInputType::message: return 4000;
        case FieldInputType::singleLineText: return 300;
        case FieldInputType::multilineText: return 4000;
        case FieldInputType::unknown: return 300;
    }
    return 300;
}

std::string stripCodeFences(std::string_view text) {
    if (text.find("```") == std::string_view::npos) return std::string(text);
    std::vector<std::string> kept;
    for (auto& line : splitKeepingEmpty(text, '\n'))
        if (!trimmingSpaces(line).starts_with("```")) kept.push_back(std::move(line));
    return PromptFormatting::joined(kept, "\n");
}

std::string stripLabelPrefix(std::string_view text, FieldInputType) {
    try {
        const auto match = labelRegex().firstMatch(text);
        if (!match || !match->utf8[0] || match->utf8[0]->location != 0) return std::string(text);
        return std::string(text.substr(match->utf8[0]->end()));
    } catch (const RegexError&) {
        return std::string(text);
    }
}

std::string stripWrappingQuotes(std::string_view input) {
    static const std::array<std::pair<char32_t, char32_t>, 5> pairs = {{
        {U'"', U'"'},
        {U'\u201C', U'\u201D'},
        {U'\'', U'\''},
        {U'`', U'`'},
        {U'\u2018', U'\u2019'},
    }};
    std::u32string text = Text::codePoints(input);
    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto& [open, close] : pairs) {
            if (text.size() <= 1 || text.front() != open || text.back() != close) continue;
            const std::u32string inside = text.substr(1, text.size() - 2);
            if (inside.find(open) != std::u32string::npos || inside.find(close) != std::u32string::npos) continue;
            std::string utf8;
            for (const char32_t c : inside) Text::appendCodePoint(utf8, c);
            text = Text::codePoints(Text::trimmingWhiteSpace(utf8));
            changed = true;
        }
    }
    std::string out;
    for (const char32_t c : text) Text::appendCodePoint(out, c);
    return out;
}

std::string stripMarkdown(std::string_view input, bool keepLineStructure) {
    std::string text = FieldText::replacingAll(FieldText::replacingAll(input, "**", ""), "__", "");
    std::vector<std::string> lines;
    for (auto& line : splitKeepingEmpty(text, '\n')) {
        line = removingFirst(headingRegex(), line);
        if (!keepLineStructure) line = removingFirst(bulletRegex(), line);
        lines.push_back(std::move(line));
    }
    return FieldText::replacing(linkRegex(), PromptFormatting::joined(lines, "\n"), "$1 ($2)");
}

std::string collapseBlankRuns(std::string_view text) {
    std::vector<std::string> kept;
    bool previousBlank = false;
    for (const auto& line : splitKeepingEmpty(text, '\n')) {
        const bool blank = trimmingSpaces(line).empty();
        if (blank && previousBlank) continue;
        previousBlank = blank;
        kept.push_back(FieldText::replacing(trailingSpaceRegex(), line, ""));
    }
    return FieldText::trimmed(PromptFormatting::joined(kept, "\n"));
}

std::string cleanPhone(std::string_view text) {
    static const Regex regex(FieldGrounder::phonePattern);
    const auto match = FieldText::firstMatch(regex, text);
    if (!match) return "";
    const std::size_t count = FieldGrounder::digitCount(*match);
    if (count < 7 || count > 15) return "";
    return trimmingSpaces(*match);
}

std::string cleanURL(std::string_view text) {
    std::string first;
    for (const auto& piece : splitKeepingEmpty(text, ' '))
        if (!piece.empty()) {
            first = piece;
            break;
        }
    if (first.empty()) return "";
    const std::string candidate = trimmingCharacters(first, U"<>()[].,;\"'");
    if (candidate.empty()) return "";
    const std::string checked = candidate.find("://") != std::string::npos ? candidate : "https://" + candidate;
    const auto components = URLComponents::parse(checked);
    if (!components) return "";
    const auto host = components->host();
    if (!host || host->empty() || host->find('.') == std::string::npos) return "";
    return candidate;
}

std::string truncate(std::string_view text, std::size_t limit) {
    if (FieldText::length(text) <= limit) return std::string(text);
    const auto characters = Text::graphemes(Text::graphemePrefix(text, limit));
    std::size_t cut = characters.size();
    for (std::size_t i = characters.size(); i > 0; --i) {
        std::size_t offset = 0;
        const char32_t c = Text::decodeCodePoint(characters[i - 1], offset);
        if (Text::isWhiteSpace(c)) {
            const std::size_t distance = characters.size() - (i - 1);
            if (distance < limit / 5) cut = i - 1;
            break;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < cut; ++i) out.append(characters[i]);
    return out;
}

std::string sanitize(std::string_view raw, FieldInputType type, bool isMultiline) {
    std::string text = FieldText::replacingAll(FieldText::replacingAll(raw, "\r\n", "\n"), "\r", "\n");
    text = stripCodeFences(text);
    text = FieldText::trimmed(text);
    text = stripLabelPrefix(text, type);
    text = stripWrappingQuotes(text);
    if (text.find("[REDACTED") != std::string::npos) return "";

    const bool keepLines = type == FieldInputType::address ? isMultiline
                                                           : (type == FieldInputType::message ||
                                                              type == FieldInputType::multilineText);
    text = stripMarkdown(text, keepLines);
    text = keepLines ? collapseBlankRuns(text) : joinedOnOneLine(text);

    switch (type) {
        case FieldInputType::email: {
            const auto match = FieldText::firstMatch(sanitizerEmailRegex(), text);
            if (!match) {
                text.clear();
                break;
            }
            const std::size_t at = match->rfind('@');
            text = match->substr(0, at) + Text::lowercased(std::string_view(*match).substr(at));
            break;
        }
        case FieldInputType::phone: text = cleanPhone(text); break;
        case FieldInputType::url: text = cleanURL(text); break;
        case FieldInputType::search: text = trimmingCharacters(text, U"\"!?."); break;
        case FieldInputType::number: text = FieldText::firstMatch(numberRegex(), text).value_or(""); break;
        case FieldInputType::personName:
        case FieldInputType::organization: text = trimmingSpaces(trimmingCharacters(text, U".,;:!")); break;
        case FieldInputType::postalCode: {
            text = trimmingSpaces(trimmingCharacters(text, U".,;"));
            bool hasLetterOrDigit = false;
            for (const char32_t c : Text::codePoints(text))
                if (Text::isLetter(c) || Text::isDecimalDigit(c)) hasLetterOrDigit = true;
            if (FieldText::length(text) > 12 || !hasLetterOrDigit) text.clear();
            break;
        }
        case FieldInputType::subject: text = trimmingCharacters(text, U"\"'"); break;
        default: break;
    }

    text = truncate(text, maxLength(type));
    while (!text.empty()) {
        const auto last = Text::graphemes(text).back();
        std::size_t offset = 0;
        if (!isNewline(Text::decodeCodePoint(last, offset))) break;
        text.erase(text.size() - last.size());
    }
    return trimmingSpaces(text);
}

}  // namespace daxel::FieldValueSanitizer
