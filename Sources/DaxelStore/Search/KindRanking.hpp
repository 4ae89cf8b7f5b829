#pragma once
// The order of a search's hits: within a kind (score, then time, then the newest index row or
// the smaller identifier) and across the kinds searched (score, then time), and how an
// any-terms pass fills up what the all-terms pass left. Both routes of a kind, FTS5's and the
// index's, rank by these, so that they give the same rows in the same order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Search/TextSearch.hpp"

namespace daxel::TextSearch {

/// SQLite's order of two column values: NULL, then numbers by value, then texts by their bytes,
/// then BLOBs by their bytes.
int compareColumnValues(const DatabaseValue& a, const DatabaseValue& b);

/// The index rows an expression matched in one kind: how many, and the smallest and largest.
struct Matched {
    int64_t rows = 0;
    int64_t first = 0;
    int64_t last = 0;

    /// About how many of them lie between `low` and `high`, were they spread evenly.
    double between(int64_t low, int64_t high) const {
        if (rows == 0) return 0;
        const double span = static_cast<double>(last) - static_cast<double>(first) + 1;
        return static_cast<double>(rows) * std::min(1.0, (static_cast<double>(high) - static_cast<double>(low) + 1) / span);
    }
};

/// A record found for one index row, before the kind's order is settled.
struct Found {
    double score;
    int64_t ftsRow;
    std::string id;
    DatabaseValue ts;  ///< as stored, for the order
    std::optional<Date> timestamp;
    std::exception_ptr unreadableTime;  ///< raised only if the hit is kept
};

/// The best `wanted` of `found` in the kind's order: score, then time, then the newest index
/// row (or the smaller identifier).
std::vector<Found> inKindOrder(std::vector<Found> found, const KindQuery& k, size_t wanted);

/// An index row and its score.
struct Scored {
    double score;
    int64_t row;
};

/// A hit before its snippet: the kind and index row it came from, the pass's expression and
/// the index rows of the kind that expression matched.
struct Ranked {
    TextSearchHit hit;
    const KindQuery* kind;
    int64_t ftsRow;
    const std::string* match;
    Matched matched;
};

/// The best `limit` of the hits of every kind of one pass: score, then time.
void acrossKinds(std::vector<Ranked>& ranked, int64_t limit);

/// The hits of one search before their snippets: the all-terms pass's, then (when they are
/// fewer than the limit) the any-terms pass's new ones.
struct Passes {
    std::vector<Ranked> ranked;
    size_t allTerms = 0;  ///< how many of them the all-terms pass found
};

/// The any-terms pass's hits `any`, in their order, after the all-terms pass's in `passes`:
/// those of a target not yet found, up to `limit` in all.
void fillUp(Passes& passes, std::vector<Ranked> any, int64_t limit);

}  // namespace daxel::TextSearch
