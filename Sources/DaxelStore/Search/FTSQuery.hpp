#pragma once
// Free text to FTS5 match expressions. Terms are always quoted, so the user's text can never
// become FTS5 syntax.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace daxel::FTSQuery {

inline constexpr size_t maximumTerms = 24;
inline constexpr size_t maximumTermLength = 64;  ///< characters

/// The 58 English words the any-term expression leaves out.
const std::unordered_set<std::string>& stopwords();

/// Distinct lower-case terms in order of first appearance: runs of letters and numbers, each
/// cut to 64 characters, at most 24.
std::vector<std::string> tokens(std::string_view text);

/// Every term, quoted and joined by spaces; the last one a prefix ("term"*) when `prefixLast`
/// and it has two characters or more. None without terms.
std::optional<std::string> allTerms(std::string_view text, bool prefixLast);

/// The terms that are not stop words (all terms when every one is) joined by " OR "; none for
/// fewer than two terms.
std::optional<std::string> anyTerms(std::string_view text);

}  // namespace daxel::FTSQuery
