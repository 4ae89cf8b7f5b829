#include "DaxelPipeline/Support/TextFolding.hpp"

#include <utility>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::TextFolding {

namespace {

/// The text with typographic single and double quotes and en and em dashes made plain, in one
/// pass (built by appending: GCC 12 warns falsely (-Wrestrict) on in-place replacement here).
std::string plainPunctuation(std::string_view text) {
    static constexpr std::pair<std::string_view, char> replacements[] = {
        {"\u2018", '\''}, {"\u2019", '\''}, {"\u201C", '"'}, {"\u201D", '"'}, {"\u2014", '-'}, {"\u2013", '-'}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        if (static_cast<unsigned char>(text[at]) == 0xE2)
            for (const auto& [from, to] : replacements)
                if (text.substr(at, from.size()) == from) {
                    out += to;
                    at += from.size();
                    replaced = true;
                    break;
                }
        if (!replaced) out += text[at++];
    }
    return out;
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
    const std::string out = plainPunctuation(text);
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
