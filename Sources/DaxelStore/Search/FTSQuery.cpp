#include "DaxelStore/Search/FTSQuery.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"

namespace daxel::FTSQuery {

namespace {

bool isWordCharacter(std::string_view character) {
    size_t offset = 0;
    char32_t first = Text::decodeCodePoint(character, offset);
    return Text::isAlphabetic(first) || Text::isNumeric(first);
}

std::string quoted(std::string_view term) {
    std::string out = "\"";
    for (char c : term) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

const std::unordered_set<std::string>& stopwords() {
    static const std::unordered_set<std::string> words = {
        "a",     "an",   "and",  "are",   "as",    "at",    "be",   "but",   "by",   "did",  "do",   "does",
        "for",   "from", "had",  "has",   "have",  "how",   "i",    "if",    "in",   "into", "is",   "it",
        "its",   "me",   "my",   "of",    "on",    "or",    "our",  "so",    "that", "the",  "their", "them",
        "then",  "there", "these", "they", "this",  "to",    "was",  "we",    "were", "what", "when", "where",
        "which", "who",  "why",  "will",  "with",  "you",   "your", "about", "said", "say",
    };
    return words;
}

std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    auto endWord = [&] {
        if (word.empty()) return;
        std::string term(Text::graphemePrefix(Text::lowercased(word), maximumTermLength));
        if (std::find(out.begin(), out.end(), term) == out.end()) out.push_back(std::move(term));
        word.clear();
    };
    for (std::string_view character : Text::graphemes(text)) {
        if (isWordCharacter(character)) word.append(character);
        else endWord();
        if (out.size() >= maximumTerms) break;
    }
    endWord();
    if (out.size() > maximumTerms) out.resize(maximumTerms);
    return out;
}

std::optional<std::string> allTerms(std::string_view text, bool prefixLast) {
    auto terms = tokens(text);
    if (terms.empty()) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < terms.size(); ++i) {
        if (i) out += ' ';
        out += quoted(terms[i]);
        if (prefixLast && i + 1 == terms.size() && Text::graphemeCount(terms[i]) >= 2) out += '*';
    }
    return out;
}

std::optional<std::string> anyTerms(std::string_view text) {
    auto terms = tokens(text);
    if (terms.size() < 2) return std::nullopt;
    std::vector<std::string> kept;
    for (const auto& t : terms)
        if (!stopwords().count(t)) kept.push_back(t);
    if (kept.empty()) kept = terms;
    std::string out;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i) out += " OR ";
        out += quoted(kept[i]);
    }
    return out;
}

}  // namespace daxel::FTSQuery
