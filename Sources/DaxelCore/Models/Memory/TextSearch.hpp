#pragma once
// The request and the result row of the memory store's full-text search.

#include <cstdint>
#include <string>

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

}  // namespace daxel
