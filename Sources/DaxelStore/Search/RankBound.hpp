#pragma once
// A ceiling on a row's bm25 score that FTS5 can compute without the row's length: the index
// reads a length row for every row bm25 scores, so a ranked search over a common word spends
// most of its time there. With each term's weighted count known from the row's matches, bm25
// is largest at length 0; a row whose ceiling is below the score a search must beat cannot
// enter its top and is not scored.
//
// `daxel_rank_bound(table, weights...)` is that ceiling (with the same column weights as bm25)
// and `daxel_rank_cut()` the score to beat, set by a `RankBound::Cut` on the calling thread
// (the lowest finite number without one, so that no row is left out).

#include <sqlite3.h>

#include <cstdint>

namespace daxel::RankBound {

/// Registers both functions on `db`; false when the library has no FTS5.
bool install(sqlite3* db);
/// The connection's FTS5 interface, or null when the library has none.
fts5_api* fts5(sqlite3* db);

/// While alive, `daxel_rank_cut()` on this thread answers `*score` (or the lowest finite number
/// for none), and the rows `daxel_rank_bound` is asked about on this thread are counted.
class Cut {
public:
    explicit Cut(const double* score);
    ~Cut();
    Cut(const Cut&) = delete;
    Cut& operator=(const Cut&) = delete;

    /// The rows bounded so far (every row the statement's expression matched), and the
    /// smallest and largest of their rowids (0 without rows).
    int64_t rowsBounded() const noexcept { return rows_; }
    int64_t firstRow() const noexcept { return first_; }
    int64_t lastRow() const noexcept { return last_; }

private:
    friend struct CutAccess;
    const double* score_;
    int64_t rows_ = 0;
    int64_t first_ = 0;
    int64_t last_ = 0;
    Cut* previous_;
};

}  // namespace daxel::RankBound
