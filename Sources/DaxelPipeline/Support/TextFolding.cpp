#include "DaxelPipeline/Support/TextFolding.hpp"

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::TextFolding {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool isWordScalar(char32_t c) { return Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c); }

bool hasNumericScalar(std::string_view text) {
    for (std::size_t at = 0; at < text.size();)
        if (Text::isNumeric(Text::decodeCodePoint(text, at))) return true;
    return false;
}

}  // namespace

const std::unordered_set<std::string>& stopwords() {
    static const std::unordered_set<std::string> words = {
        "a",    "an",    "and",   "are",  "as",    "at",     "be",    "been", "by",     "for",   "from",
        "has",  "have",  "he",    "her",  "his",   "i",      "in",    "is",   "it",     "its",   "of",
        "on",   "or",    "our",   "she",  "that",  "the",    "their", "them", "they",   "this",  "to",
        "was",  "we",    "were",  "will", "with",  "would",  "you",   "your", "shall",  "should", "can",
        "could", "do",   "does",  "did",  "so",    "than",   "then",  "there", "these", "those", "us",
        "me",   "my",    "about", "into", "over",  "also",   "just",  "use",  "using"};
    return words;
}

std::string fold(std::string_view text) {
    std::string out(text);
    replaceAll(out, "\u2018", "'");
    replaceAll(out, "\u2019", "'");
    replaceAll(out, "\u201C", "\"");
    replaceAll(out, "\u201D", "\"");
    replaceAll(out, "\u2014", "-");
    replaceAll(out, "\u2013", "-");
    return ContentFingerprint::normalize(Text::foldingDiacritics(Text::caseFolded(out)));
}

TokenSet contentTokens(std::string_view text) {
    const std::string folded = fold(text);
    TokenSet tokens;
    const auto& stop = stopwords();
    auto finish = [&](std::string& token) {
        if (token.empty()) return;
        const std::size_t length = Text::graphemeCount(token);
        const bool keep = length >= 2 || (length == 1 && hasNumericScalar(token));
        if (keep && !stop.contains(token)) tokens.insert(token);
        token.clear();
    };
    std::string token;
    for (std::size_t at = 0; at < folded.size();) {
        const char32_t c = Text::decodeCodePoint(folded, at);
        if (isWordScalar(c))
            Text::appendCodePoint(token, c);
        else
            finish(token);
    }
    finish(token);
    return tokens;
}

TokenSet numberTokens(const TokenSet& tokens) {
    TokenSet out;
    for (const auto& token : tokens)
        if (hasNumericScalar(token)) out.insert(token);
    return out;
}

double jaccard(const TokenSet& a, const TokenSet& b) {
    if (a.empty() && b.empty()) return 1.0;
    std::size_t shared = 0;
    for (const auto& token : a) shared += b.contains(token) ? 1 : 0;
    const std::size_t all = a.size() + b.size() - shared;
    return static_cast<double>(shared) / static_cast<double>(all);
}

bool sameStatement(std::string_view foldedA, const TokenSet& tokensA, std::string_view foldedB,
                   const TokenSet& tokensB, double similarity) {
    if (foldedA == foldedB) return true;
    return numberTokens(tokensA) == numberTokens(tokensB) && jaccard(tokensA, tokensB) >= similarity;
}

}  // namespace daxel::TextFolding
