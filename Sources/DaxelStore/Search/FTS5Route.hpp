#pragma once
// A kind's best records through FTS5: every matching index row scored once from the index
// alone (pruned by RankBound where no filter refuses rows), and the records of the best of them
// read in batches from the best score down. The reading of records is shared with the index's
// route, which scores rows its own way and reads their records the same way.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Search/FilterSQL.hpp"
#include "DaxelStore/Search/KindRanking.hpp"
#include "DaxelStore/Search/TextSearch.hpp"

namespace daxel::TextSearch {

/// The filter conditions of one kind, or none where the filters leave the kind out.
std::optional<FilterSQL> filterFor(SearchTargetKind kind, const std::string& alias, const SearchFilters& filters);

/// Index rows as the JSON array the record and snippet statements read.
template <class Rows, class RowOf>
std::string jsonArray(const Rows& rows, RowOf rowOf) {
    std::string out = "[";
    for (const auto& r : rows) {
        if (out.size() > 1) out += ',';
        out += std::to_string(rowOf(r));
    }
    return out + "]";
}

/// The records of the index rows `rows` that pass the filter, each with the score given.
void readRecords(const KindQuery& k, const FilterSQL& filter, const std::string& rowsJSON,
                 const std::unordered_map<int64_t, double>& scoreOf, Database& db, std::vector<Found>& found);

/// The `wanted`-th best score of `found`, once it holds that many.
std::optional<double> wantedthBest(const std::vector<Found>& found, size_t wanted);

/// The `wanted` best scores seen so far; once there are that many, a row scoring below the
/// lowest of them cannot enter the top.
class RunningCut {
public:
    explicit RunningCut(size_t wanted) : wanted_(wanted) {}
    void see(double score) {
        if (best_.size() < wanted_) best_.push(score);
        else if (score > best_.top()) {
            best_.pop();
            best_.push(score);
        }
        if (best_.size() == wanted_) value_ = best_.top();
    }
    double value() const { return value_; }
    const double* address() const { return &value_; }

private:
    size_t wanted_;
    double value_ = std::numeric_limits<double>::lowest();
    std::priority_queue<double, std::vector<double>, std::greater<>> best_;
};

/// The records that the searches of one read have asked for, of one kind under one filter: each
/// index row's record, or none where the filter refused it or it is gone.
struct KnownRecords {
    const KindQuery* kind;
    std::string clauses;
    StatementArguments arguments;
    std::unordered_map<int64_t, std::optional<Found>> byRow;
};

/// A kind's records' rows and times, newest first, as far as the searches of a read have walked
/// them.
struct NewestTimes {
    std::vector<std::pair<int64_t, DatabaseValue>> walked;
    bool complete = false;
    /// The kind's largest index row, once asked.
    std::optional<int64_t> records;
};

/// The records of the best `wanted` of the scored rows, unordered, read in batches from the
/// best score down until `wanted` of them have passed the filter conditions and no row left can
/// reach the wanted-th best score (rows tied with it are all read, for the order to settle).
/// Where many rows tie at the cut (a common word in rows of one length), only those of them
/// that can be in the top are read: every row above that score, and of the rows at it the newest
/// by their record's time, found in the kind's index of record times (as far as `times` holds
/// it, then read on); when a kept row has no record (the index holds a row its table no longer
/// does), all of them are. `read` counts the rows whose records were asked for. With `known`, a
/// row whose record an earlier search of the read asked for is not read again.
std::vector<Found> bestRecords(const KindQuery& k, const FilterSQL& filter, size_t wanted, Database& db,
                               std::vector<Scored> heap, size_t& read, KnownRecords* known = nullptr,
                               NewestTimes* times = nullptr);

/// The best `limit` records of one kind, in the kind's order: score, then time, then the
/// newest index row (or the smaller identifier). Every matching index row is scored once,
/// from the index alone; its records are read as bestRecords reads them.
///
/// With `pruned` and no filter conditions, a row whose score ceiling is below the limit-th
/// best score seen so far is not scored: it cannot enter the top. That holds only while every
/// row of the top has its record, so when one has none (an index row whose record is gone)
/// the kind is searched again with every row scored (rows may have been left out: which ones
/// the statement does not tell).
std::vector<Found> bestOfKind(const KindQuery& k, const std::string& match, const FilterSQL& filter, int64_t limit,
                              Database& db, Matched& matched, bool pruned = true);

/// The last term of an all-terms expression searched as a prefix ("term"*), when it is of ASCII
/// letters and digits, which the index's tokenizer keeps as they are.
std::optional<std::string> lastPrefixTerm(const std::string& match);

/// The all-terms expression `match` as one index is best searched. A last term searched as a
/// prefix ("term"*) that the index holds no longer term for matches exactly the rows, places
/// and so the scores and snippets of the term alone, which FTS5 finds in its one doclist
/// instead of merging every doclist the prefix might cover; the index's own term list tells.
std::string forIndex(const std::string& match, const KindQuery& k, Database& db);

}  // namespace daxel::TextSearch
