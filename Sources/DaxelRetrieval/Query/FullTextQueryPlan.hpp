#pragma once
// The texts one retrieval sends to the full-text index at once: one combined text of the
// strong keywords and a bounded list of single-term texts, each remembering its keyword. Only
// lower-case letters and digits reach the index.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelRetrieval/Query/QueryAnalyzer.hpp"

namespace daxel {

struct FullTextQueryPlan {
    struct Term {
        int64_t keywordIndex = 0;  ///< into the plan's own `keywords`
        std::string text;
        bool operator==(const Term&) const = default;
    };

    std::vector<SearchKeyword> keywords;  ///< cleaned, in the analyser's order
    std::optional<std::string> combined;  ///< the strong terms, when at least two
    std::vector<Term> terms;              ///< own terms first, then variants

    FullTextQueryPlan() = default;
    FullTextQueryPlan(const std::vector<SearchKeyword>& keywords, int64_t maxTermQueries);

    /// Lower-cased; only alphabetic scalars and the digits 0 to 9 kept; the first 64
    /// characters; none when nothing is left.
    static std::optional<std::string> sanitize(std::string_view text);

    bool isEmpty() const { return !combined && terms.empty(); }
    bool operator==(const FullTextQueryPlan&) const = default;
};
DAXEL_HASHABLE(FullTextQueryPlan::Term, keywordIndex, text)
DAXEL_HASHABLE(FullTextQueryPlan, keywords, combined, terms)

}  // namespace daxel
