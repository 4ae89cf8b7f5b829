#pragma once
// The request and the result row of the memory store's full-text search.

#include <cstdint>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/SearchFilters.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel {

/// Plain words, not a query language; a limit of zero or less asks for no hits.
struct TextSearchQuery {
    std::string text;
    SearchFilters filters;
    int64_t limit = 0;
    bool operator==(const TextSearchQuery&) const = default;
};
DAXEL_RECORD(TextSearchQuery, text, filters, limit)

struct TextSearchHit {
    SearchTarget target;
    double score = 0;
    std::string snippet;
    Date timestamp;
    bool operator==(const TextSearchHit&) const = default;
};
DAXEL_RECORD(TextSearchHit, target, score, snippet, timestamp)

/// The hits of one of several searches made in one read, without their snippets: a caller that
/// keeps only a few of them asks for those hits' snippets afterwards (`TextSnippetRequest`).
struct TextSearchHits {
    std::vector<TextSearchHit> hits;  ///< every snippet empty
    std::vector<int64_t> rows;        ///< each hit's row in the store's full-text index
    /// The first hits were found with every word of the text, the others with any of them.
    int64_t allTermsHits = 0;
    bool operator==(const TextSearchHits&) const = default;
};

/// The snippet of a hit of `TextSearchHits`, as its search would have made it.
struct TextSnippetRequest {
    SearchTarget target;
    int64_t row = 0;       ///< the hit's row, as the search gave it
    std::string text;      ///< the searched text
    bool allTerms = true;  ///< found with every word of the text (else with any)
    bool operator==(const TextSnippetRequest&) const = default;
};

}  // namespace daxel
