#pragma once
// The one way the extraction and merge code compares texts: a folded form that ignores letter
// case, diacritics, typographic quotes and dashes and spacing; the content words and number
// words of a text; and the overlap of two word sets.

#include <string>
#include <string_view>
#include <unordered_set>

namespace daxel::TextFolding {

using TokenSet = std::unordered_set<std::string>;

/// The 64 lower-case English words that are never content words.
const std::unordered_set<std::string>& stopwords();

/// Curly quotes and en and em dashes made plain, case and diacritics folded without a locale,
/// white space collapsed to single spaces and trimmed.
std::string fold(std::string_view text);
/// The distinct runs of letters, marks and numbers of the folded text that are at least two
/// characters long (or one numeric character) and not stop words.
TokenSet contentTokens(std::string_view text);
/// The tokens that hold at least one numeric character.
TokenSet numberTokens(const TokenSet& tokens);
/// Size of the intersection over size of the union; 1 when both sets are empty.
double jaccard(const TokenSet& a, const TokenSet& b);

/// True when the two statements count as the same: equal folded forms, or equal number words
/// and a content-word overlap of at least `similarity`.
bool sameStatement(std::string_view foldedA, const TokenSet& tokensA, std::string_view foldedB,
                   const TokenSet& tokensB, double similarity = 0.85);

}  // namespace daxel::TextFolding
