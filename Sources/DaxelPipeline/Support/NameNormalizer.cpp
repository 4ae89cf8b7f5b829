#include "DaxelPipeline/Support/NameNormalizer.hpp"

#include <unordered_set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelPipeline/Support/TextFolding.hpp"
#include "DaxelPipeline/Support/Trimming.hpp"

namespace daxel::pipeline::NameNormalizer {

namespace {

const std::unordered_set<std::string>& honorifics() {
    static const std::unordered_set<std::string> titles = {"mr", "mrs", "ms", "mx", "dr", "prof", "sir", "shri", "smt"};
    return titles;
}

bool isPunctuationOrBlank(char32_t c) {
    return Text::isPunctuation(c) || (Text::isWhiteSpace(c) && !Text::isLineBreak(c));
}

}  // namespace

std::string normalize(std::string_view name) {
    const std::string folded = TextFolding::fold(name);
    const std::string_view trimmed = trimmingScalars(folded, isPunctuationOrBlank);
    std::vector<std::string_view> words;
    for (std::string_view piece : piecesBetweenSpaces(trimmed)) {
        std::string_view word = trimmingScalars(piece, [](char32_t c) { return c == U'.' || c == U','; });
        if (!word.empty()) words.push_back(word);
    }
    std::size_t first = 0;
    if (words.size() - first > 1 && words[first] == "the") ++first;
    if (words.size() - first > 1 && honorifics().contains(std::string(words[first]))) ++first;
    std::string out;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > first) out += ' ';
        out += words[i];
    }
    return out;
}

std::vector<std::string> lookupVariants(std::string_view name) {
    std::string written(Text::trimmingWhiteSpace(name));
    std::string normalized = normalize(written);
    if (normalized != Text::lowercased(written)) return {std::move(written), std::move(normalized)};
    return {std::move(written)};
}

}  // namespace daxel::pipeline::NameNormalizer
