#include "DaxelRetrieval/Query/TextTokenizer.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

bool QueryToken::isNumeric() const {
    if (normalized.empty()) return false;
    for (char32_t c : Text::codePoints(normalized))
        if (!Text::isDecimalDigit(c)) return false;
    return true;
}

bool QueryToken::isCapitalized() const {
    if (original.empty()) return false;
    std::size_t offset = 0;
    const char32_t first = Text::decodeCodePoint(original, offset);
    return Text::isUppercaseLetter(first) || Text::isTitlecaseLetter(first);
}

namespace TextTokenizer {

namespace {
bool isWordScalar(char32_t c) { return Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c); }
}  // namespace

std::vector<QueryToken> tokenize(std::string_view text) {
    std::vector<QueryToken> tokens;
    std::string word;
    auto close = [&] {
        if (word.empty()) return;
        QueryToken token;
        token.normalized = fold(word);
        token.original = std::move(word);
        token.index = static_cast<int64_t>(tokens.size());
        tokens.push_back(std::move(token));
        word.clear();
    };
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t start = offset;
        const char32_t c = Text::decodeCodePoint(text, offset);
        if (isWordScalar(c)) {
            // Well-formed scalars keep their bytes; an ill-formed one reads as U+FFFD, a symbol.
            word.append(text.substr(start, offset - start));
        } else {
            close();
        }
    }
    close();
    return tokens;
}

std::string fold(std::string_view text) {
    return Text::lowercased(Text::caseFolded(Text::foldingDiacritics(text)));
}

std::string normalizedPhrase(std::string_view text) {
    std::string phrase;
    for (const QueryToken& token : tokenize(text)) {
        if (!phrase.empty()) phrase += ' ';
        phrase += token.normalized;
    }
    return phrase;
}

}  // namespace TextTokenizer

}  // namespace daxel
