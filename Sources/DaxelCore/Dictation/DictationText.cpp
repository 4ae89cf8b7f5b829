#include "DaxelCore/Dictation/DictationText.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel::DictationText {

namespace {
bool isLowerCaseCharacter(std::string_view character) {
    std::u32string points = Text::codePoints(character);
    if (points.size() == 1) return Text::isLowercase(points[0]);
    return Text::lowercased(character) == character && Text::uppercased(character) != character;
}
}  // namespace

std::string tidy(std::string_view text, bool addsTrailingSpace) {
    std::string_view trimmed = Text::trimmingWhiteSpace(text);
    if (trimmed.empty()) return {};

    std::string collapsed;
    collapsed.reserve(trimmed.size());
    bool inSpace = false;
    for (size_t i = 0; i < trimmed.size();) {
        size_t start = i;
        char32_t cp = Text::decodeCodePoint(trimmed, i);
        if (Text::isWhiteSpace(cp)) {
            if (!inSpace) collapsed += ' ';
            inSpace = true;
        } else {
            collapsed.append(trimmed.substr(start, i - start));
            inSpace = false;
        }
    }

    auto characters = Text::graphemes(collapsed);
    std::string out;
    std::string_view first = characters.front();
    if (isLowerCaseCharacter(first)) {
        out = Text::uppercased(first);
        out.append(std::string_view(collapsed).substr(first.size()));
    } else {
        out = collapsed;
    }

    std::string_view last = characters.back();
    size_t offset = 0;
    char32_t lastStart = Text::decodeCodePoint(last, offset);
    if (Text::isAlphabetic(lastStart) || Text::isNumeric(lastStart)) out += '.';
    if (addsTrailingSpace) out += ' ';
    return out;
}

}  // namespace daxel::DictationText
