#include "DaxelAI/Services/FieldFill/FieldText.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel::FieldText {

void forEachCharacter(std::string_view text, const std::function<void(std::string_view, char32_t)>& visit) {
    bool ascii = true;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') {
            ascii = false;
            break;
        }
    if (ascii) {
        for (std::size_t i = 0; i < text.size(); ++i) visit(text.substr(i, 1), static_cast<char32_t>(text[i]));
        return;
    }
    for (const std::string_view character : Text::graphemes(text)) {
        std::size_t offset = 0;
        visit(character, Text::decodeCodePoint(character, offset));
    }
}

std::string folded(std::string_view text) {
    bool ascii = true;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return Text::lowercased(text);
    std::string out = Text::caseFolded(Text::foldingDiacritics(Text::foldingWidth(text)));
    return replacingAll(out, "\u2019", "'");
}

std::string trimmed(std::string_view text) { return std::string(Text::trimmingWhiteSpace(text)); }

bool isBlank(const std::optional<std::string>& text) { return !text || Text::trimmingWhiteSpace(*text).empty(); }

std::size_t length(std::string_view text) { return Text::graphemeCount(text); }

std::string prefix(std::string_view text, std::size_t count) { return std::string(Text::graphemePrefix(text, count)); }

std::vector<std::string> matches(const Regex& regex, std::string_view text) {
    std::vector<std::string> out;
    try {
        for (const RegexMatch& match : regex.matches(text)) {
            if (match.utf8.empty() || !match.utf8[0]) continue;
            out.emplace_back(text.substr(match.utf8[0]->location, match.utf8[0]->length));
        }
    } catch (const RegexError&) {
        return {};
    }
    return out;
}

std::optional<std::string> firstMatch(const Regex& regex, std::string_view text) {
    try {
        const auto match = regex.firstMatch(text);
        if (!match || match->utf8.empty() || !match->utf8[0]) return std::nullopt;
        return std::string(text.substr(match->utf8[0]->location, match->utf8[0]->length));
    } catch (const RegexError&) {
        return std::nullopt;
    }
}

bool isMatch(const Regex& regex, std::string_view text) {
    try {
        return regex.isMatch(text);
    } catch (const RegexError&) {
        return false;
    }
}

std::string replacing(const Regex& regex, std::string_view text, std::string_view replacementTemplate) {
    try {
        return regex.replacingMatches(text, replacementTemplate);
    } catch (const RegexError&) {
        return std::string(text);
    }
}

std::string replacingAll(std::string_view text, std::string_view needle, std::string_view with) {
    if (needle.empty()) return std::string(text);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        from = at + needle.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '"') c = '\'';
        else if (c == '\n') c = ' ';
    }
    return out;
}

}  // namespace daxel::FieldText
