#include "DaxelStore/Search/TextSearch.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelStore/Search/BM25.hpp"
#include "DaxelStore/Search/FTSQuery.hpp"
#include "DaxelStore/Search/FilterSQL.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "DaxelStore/Search/FullTextReader.hpp"
#include "DaxelStore/Search/FullTextTokenizer.hpp"
#include "DaxelStore/Search/RankBound.hpp"
#include "DaxelStore/Search/StoreBM25.hpp"

namespace daxel::TextSearch {

namespace {
std::atomic<int64_t> rankedFromIndex{0};
}  // namespace

int64_t kindsRankedFromIndex() noexcept { return rankedFromIndex.load(); }

const std::array<KindQuery, 3>& kindQueries() {
    static const std::array<KindQuery, 3> queries = {
        KindQuery{SearchTargetKind::source, "s",
                  "SELECT rowid, -bm25(source_records_fts, 1.0, 2.0, 0.5, 0.5)\n"
                  "FROM source_records_fts\n"
                  "WHERE source_records_fts MATCH ?\n"
                  "  AND daxel_rank_bound(source_records_fts, 1.0, 2.0, 0.5, 0.5) >= daxel_rank_cut()",
                  "SELECT j.value AS fts_row, s.id AS target_id, s.captured_at AS ts\n"
                  "FROM json_each(?) AS j CROSS JOIN source_records s\n"
                  "WHERE s.seq = j.value",
                  "SELECT rowid, CASE WHEN rowid IN (SELECT value FROM json_each(?))\n"
                  "       THEN snippet(source_records_fts, -1, '«', '»', '…', 16) END\n"
                  "FROM source_records_fts WHERE source_records_fts MATCH ? AND rowid BETWEEN ? AND ?",
                  "SELECT term FROM temp.source_records_fts_terms WHERE term >= ? LIMIT 1", true,
                  "SELECT seq, text, window_title, url, app_name FROM source_records\n"
                  "WHERE seq IN (SELECT value FROM json_each(?))",
                  {-1, "«", "»", "…", 16},
                  "SELECT seq, captured_at FROM source_records ORDER BY captured_at DESC LIMIT -1 OFFSET ?",
                  "SELECT max(seq) FROM source_records"},
        KindQuery{SearchTargetKind::memory, "m",
                  "SELECT rowid, -bm25(memories_fts)\n"
                  "FROM memories_fts\n"
                  "WHERE memories_fts MATCH ? AND daxel_rank_bound(memories_fts) >= daxel_rank_cut()",
                  "SELECT j.value AS fts_row, m.id AS target_id, COALESCE(m.occurred_at, m.created_at) AS ts\n"
                  "FROM json_each(?) AS j CROSS JOIN memories m\n"
                  "WHERE m.seq = j.value",
                  "SELECT rowid, CASE WHEN rowid IN (SELECT value FROM json_each(?))\n"
                  "       THEN snippet(memories_fts, 0, '«', '»', '…', 24) END\n"
                  "FROM memories_fts WHERE memories_fts MATCH ? AND rowid BETWEEN ? AND ?",
                  "SELECT term FROM temp.memories_fts_terms WHERE term >= ? LIMIT 1", true,
                  "SELECT seq, statement FROM memories WHERE seq IN (SELECT value FROM json_each(?))",
                  {0, "«", "»", "…", 24}},
        KindQuery{SearchTargetKind::node, "n",
                  "SELECT rowid, -bm25(nodes_fts, 0.0, 3.0, 2.0, 1.0)\n"
                  "FROM nodes_fts\n"
                  "WHERE nodes_fts MATCH ? AND daxel_rank_bound(nodes_fts, 0.0, 3.0, 2.0, 1.0) >= daxel_rank_cut()",
                  "SELECT j.value AS fts_row, n.id AS target_id, n.updated_at AS ts\n"
                  "FROM json_each(?) AS j CROSS JOIN nodes_fts CROSS JOIN nodes n\n"
                  "WHERE nodes_fts.rowid = j.value AND n.id = nodes_fts.node_id",
                  "SELECT rowid, CASE WHEN rowid IN (SELECT value FROM json_each(?))\n"
                  "       THEN snippet(nodes_fts, -1, '«', '»', '…', 16) END\n"
                  "FROM nodes_fts WHERE nodes_fts MATCH ? AND rowid BETWEEN ? AND ?",
                  "SELECT term FROM temp.nodes_fts_terms WHERE term >= ? LIMIT 1", false, "", {}},
    };
    return queries;
}

namespace {

std::optional<FilterSQL> filterFor(SearchTargetKind kind, const std::string& alias, const SearchFilters& filters) {
    switch (kind) {
        case SearchTargetKind::source: return FilterSQL::sources(alias, filters);
        case SearchTargetKind::memory: return FilterSQL::memories(alias, filters);
        case SearchTargetKind::node: break;
    }
    return FilterSQL::nodes(alias, filters);
}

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

/// SQLite's order of two column values: NULL, then numbers by value, then texts by their bytes,
/// then BLOBs by their bytes.
int compareColumnValues(const DatabaseValue& a, const DatabaseValue& b) {
    const auto rank = [](const DatabaseValue::Storage& s) {
        switch (s.index()) {
            case 0: return 0;
            case 1:
            case 2: return 1;
            case 3: return 2;
            default: return 3;
        }
    };
    const auto& x = a.storage();
    const auto& y = b.storage();
    if (rank(x) != rank(y)) return rank(x) < rank(y) ? -1 : 1;
    switch (rank(x)) {
        case 0: return 0;
        case 1: {
            if (x.index() == 1 && y.index() == 1) {
                const int64_t i = std::get<1>(x), j = std::get<1>(y);
                return i < j ? -1 : i > j ? 1 : 0;
            }
            const double i = x.index() == 1 ? static_cast<double>(std::get<1>(x)) : std::get<2>(x);
            const double j = y.index() == 1 ? static_cast<double>(std::get<1>(y)) : std::get<2>(y);
            return i < j ? -1 : i > j ? 1 : 0;
        }
        case 2: {
            const int c = std::get<3>(x).compare(std::get<3>(y));
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        default: {
            const auto& i = std::get<4>(x);
            const auto& j = std::get<4>(y);
            return i < j ? -1 : j < i ? 1 : 0;
        }
    }
}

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
std::vector<Found> inKindOrder(std::vector<Found> found, const KindQuery& k, size_t wanted) {
    std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
        if (a.score != b.score) return a.score > b.score;
        if (const int c = compareColumnValues(a.ts, b.ts); c != 0) return c > 0;
        if (k.newestRowFirst) return a.ftsRow > b.ftsRow;
        return a.id < b.id;
    });
    if (found.size() > wanted) found.resize(wanted);
    return found;
}

/// The records of the index rows `rows` that pass the filter, each with the score given.
void readRecords(const KindQuery& k, const FilterSQL& filter, const std::string& rowsJSON,
                 const std::unordered_map<int64_t, double>& scoreOf, Database& db, std::vector<Found>& found) {
    StatementArguments args;
    args.reserve(filter.arguments.size() + 1);
    args.emplace_back(rowsJSON);
    args.insert(args.end(), filter.arguments.begin(), filter.arguments.end());
    db.forEachRow(k.recordsStatement(filter.andClauses()), args, [&](const Row& row) {
        Found f{0, row.int64(0), row.text(1), row.value(2), std::nullopt, nullptr};
        f.score = scoreOf.at(f.ftsRow);
        try {
            f.timestamp = row.date(2);
        } catch (...) {
            f.unreadableTime = std::current_exception();
        }
        found.push_back(std::move(f));
    });
}

/// The `wanted`-th best score of `found`, once it holds that many.
std::optional<double> wantedthBest(const std::vector<Found>& found, size_t wanted) {
    if (wanted == 0 || found.size() < wanted) return std::nullopt;
    std::vector<double> scores;
    scores.reserve(found.size());
    for (const Found& f : found) scores.push_back(f.score);
    std::nth_element(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(wanted - 1), scores.end(),
                     std::greater<>());
    return scores[wanted - 1];
}

/// An index row and its score.
struct Scored {
    double score;
    int64_t row;
};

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

/// The records of the best `wanted` of the scored rows, unordered: records are read in batches
/// from the best score down, only until `wanted` of them have passed the filter conditions and
/// no row left can reach the wanted-th best score (rows tied with it are all read, for the
/// order to settle). `read` counts the rows whose records were asked for. With `known`, a row
/// whose record an earlier search of the read asked for is not read again.
std::vector<Found> recordsOfBest(const KindQuery& k, const FilterSQL& filter, size_t wanted, Database& db,
                                 std::vector<Scored> heap, size_t& read, KnownRecords* known) {
    read = 0;
    if (heap.empty()) return {};
    const auto lowerScore = [](const Scored& a, const Scored& b) { return a.score < b.score; };
    std::make_heap(heap.begin(), heap.end(), lowerScore);
    auto end = heap.end();
    const auto pop = [&] {
        std::pop_heap(heap.begin(), end, lowerScore);
        return *--end;
    };

    std::vector<Found> found;
    std::optional<double> cut;  // the limit-th best score among the records found so far
    size_t batch = wanted;
    std::vector<Scored> taken;
    while (end != heap.begin() && !(cut && heap.front().score < *cut)) {
        taken.clear();
        const size_t size = cut ? 0 : batch;
        while (end != heap.begin()) {
            const double top = heap.front().score;
            const bool tied = !taken.empty() && top == taken.back().score;
            if (taken.size() >= size && !tied && !(cut && top >= *cut)) break;
            taken.push_back(pop());
        }
        read += taken.size();
        std::vector<Scored> unknown;
        for (const Scored& s : taken)
            if (!known || !known->byRow.count(s.row)) unknown.push_back(s);
        std::unordered_map<int64_t, double> scoreOf;
        for (const Scored& s : unknown) scoreOf.emplace(s.row, s.score);
        if (!known) {
            readRecords(k, filter, jsonArray(unknown, [](const Scored& s) { return s.row; }), scoreOf, db, found);
        } else {
            std::vector<Found> fresh;
            if (!unknown.empty())
                readRecords(k, filter, jsonArray(unknown, [](const Scored& s) { return s.row; }), scoreOf, db, fresh);
            for (const Scored& s : unknown) known->byRow.emplace(s.row, std::nullopt);
            for (Found& f : fresh) known->byRow[f.ftsRow] = std::move(f);
            for (const Scored& s : taken)
                if (const auto& record = known->byRow.at(s.row)) {
                    found.push_back(*record);
                    found.back().score = s.score;
                }
        }
        if (auto best = wantedthBest(found, wanted)) cut = best;
        batch = batch > heap.size() / 2 ? heap.size() : batch * 2;
    }
    return found;
}

/// Thrown by a walk of the records' times that has found what it was after.
struct WalkDone {};

/// A kind's records' rows and times, newest first, as far as the searches of a read have walked
/// them.
struct NewestTimes {
    std::vector<std::pair<int64_t, DatabaseValue>> walked;
    bool complete = false;
    /// The kind's largest index row, once asked.
    std::optional<int64_t> records;
};

/// Of scored rows whose `wanted`-th best score many rows share (a common word in rows of one
/// length), those that can be in the top: every row above that score, and of the rows at it the
/// newest by their record's time (all those of the last time kept), found in the kind's index of
/// record times from the newest down (as far as `times` holds it, then read on), so that the
/// records of the others are never read. Only where the kind has such an index and the filter
/// refuses no row; none where few rows tie (their records cost little) or the walk passes many
/// more times than reading their records would cost.
std::optional<std::vector<Scored>> keptOfTied(const KindQuery& k, const FilterSQL& filter, size_t wanted,
                                              Database& db, const std::vector<Scored>& rows, NewestTimes& times) {
    if (k.timeOrderSQL.empty() || !filter.andClauses().empty() || wanted == 0 || rows.size() <= wanted)
        return std::nullopt;
    std::vector<double> scores;
    scores.reserve(rows.size());
    for (const Scored& r : rows) scores.push_back(r.score);
    std::nth_element(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(wanted - 1), scores.end(),
                     std::greater<>());
    const double cut = scores[wanted - 1];
    std::vector<Scored> kept;
    std::unordered_set<int64_t> tied;
    for (const Scored& r : rows) {
        if (r.score > cut) kept.push_back(r);
        else if (r.score == cut) tied.insert(r.row);
    }
    const size_t open = wanted - kept.size();  // at least one: the cut is the wanted-th score
    if (tied.size() < 4 * open + 16) return std::nullopt;
    // A time costs a fraction of a record: a walk past this many gives up, having cost at most
    // about what reading the tied rows' records does.
    const size_t budget = 8 * tied.size();
    // Tied rows spread over the records' times are met about once in every records / tied
    // times, so a walk that would pass more than its budget before meeting as many as the top
    // lacks is not begun: it would give up (the tied rows of a word in a thousand of a million
    // records). A walk the read has mostly made already costs little and goes on.
    if (!times.complete && times.walked.size() < budget && !k.lastRowSQL.empty()) {
        if (!times.records) times.records = db.fetchInt64(k.lastRowSQL).value_or(0);
        const double expected = static_cast<double>(open) * static_cast<double>(*times.records) /
                                static_cast<double>(tied.size());
        if (expected > static_cast<double>(budget)) return std::nullopt;
    }
    std::vector<std::pair<DatabaseValue, int64_t>> newest;  // tied rows' times and rows, newest first
    size_t passed = 0;
    enum class Walk { on, overBudget, complete } walk = Walk::on;
    const auto see = [&](int64_t seq, const DatabaseValue& time) {
        if (++passed > budget) return walk = Walk::overBudget, true;
        if (newest.size() >= open && compareColumnValues(time, newest[open - 1].first) != 0)
            return walk = Walk::complete, true;  // every row of the last kept time is in
        if (tied.count(seq)) newest.emplace_back(time, seq);
        return false;
    };
    for (const auto& [seq, time] : times.walked)
        if (see(seq, time)) break;
    if (walk == Walk::on && times.complete) walk = Walk::complete;
    if (walk == Walk::on) {
        try {
            db.forEachRow(k.timeOrderSQL, {static_cast<int64_t>(times.walked.size())}, [&](const Row& row) {
                const auto& [seq, time] = times.walked.emplace_back(row.int64(0), row.value(1));
                if (see(seq, time)) throw WalkDone{};
            });
            times.complete = true;
            walk = Walk::complete;
        } catch (const WalkDone&) {
        }
    }
    // Fewer found than the top lacks: tied rows without a record, which the caller must be told of.
    if (walk != Walk::complete || newest.size() < open) return std::nullopt;
    for (const auto& [time, row] : newest) kept.push_back(Scored{cut, row});
    return kept;
}

/// recordsOfBest, where many rows tie at the cut over only those of them keptOfTied keeps; when
/// a kept row has no record (the index holds a row its table no longer does), over them all.
std::vector<Found> bestRecords(const KindQuery& k, const FilterSQL& filter, size_t wanted, Database& db,
                               std::vector<Scored> heap, size_t& read, KnownRecords* known = nullptr,
                               NewestTimes* times = nullptr) {
    NewestTimes own;
    if (auto kept = keptOfTied(k, filter, wanted, db, heap, times ? *times : own)) {
        std::vector<Found> found = recordsOfBest(k, filter, wanted, db, std::move(*kept), read, known);
        if (found.size() == read) return found;
    }
    return recordsOfBest(k, filter, wanted, db, std::move(heap), read, known);
}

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
                              Database& db, Matched& matched, bool pruned = true) {
    const size_t wanted = static_cast<size_t>(limit);
    pruned = pruned && filter.andClauses().empty();
    std::vector<Scored> heap;
    {
        RunningCut best(wanted);
        const RankBound::Cut cut(pruned ? best.address() : nullptr);
        // The rows left out never leave the statement: only those that may enter the top do.
        db.forEachRow(k.scoreSQL, {match}, [&](const Row& row) {
            const double score = row.real(1);
            heap.push_back(Scored{score, row.int64(0)});
            if (pruned) best.see(score);
        });
        matched = Matched{cut.rowsBounded(), cut.firstRow(), cut.lastRow()};
    }
    size_t read = 0;
    std::vector<Found> found = bestRecords(k, filter, wanted, db, std::move(heap), read);
    if (pruned && found.size() < read) return bestOfKind(k, match, filter, limit, db, matched, false);
    return inKindOrder(std::move(found), k, wanted);
}

/// The last term of an all-terms expression searched as a prefix ("term"*), when it is of ASCII
/// letters and digits, which the index's tokenizer keeps as they are.
std::optional<std::string> lastPrefixTerm(const std::string& match) {
    if (match.size() < 4 || match.compare(match.size() - 2, 2, "\"*") != 0) return std::nullopt;
    const size_t close = match.size() - 2;
    const size_t open = match.rfind('"', close - 1);
    if (open == std::string::npos || (open > 0 && match[open - 1] != ' ')) return std::nullopt;
    std::string term = match.substr(open + 1, close - open - 1);
    if (term.empty() || !std::all_of(term.begin(), term.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        }))
        return std::nullopt;
    return term;
}

/// The all-terms expression `match` as one index is best searched. A last term searched as a
/// prefix ("term"*) that the index holds no longer term for matches exactly the rows, places
/// and so the scores and snippets of the term alone, which FTS5 finds in its one doclist
/// instead of merging every doclist the prefix might cover; the index's own term list tells.
std::string forIndex(const std::string& match, const KindQuery& k, Database& db) {
    const auto term = lastPrefixTerm(match);
    if (!term) return match;
    // Every longer term that starts with this one sorts after it and before anything else.
    std::optional<std::string> next;
    try {
        next = db.fetchText(k.nextTermSQL, {*term + '\x01'});
    } catch (const SQLiteError&) {
        return match;  // a connection opened without the term lists: the prefix as it is
    }
    if (next && next->starts_with(*term)) return match;
    return match.substr(0, match.size() - 1);
}

/// The same from the Xapian index of the kind, where it holds what the read's snapshot holds:
/// its words are FTS5's, but for those too long to hold, which it marks.
std::string forIndex(const std::string& match, const Xapian::Database& index) {
    const auto term = lastPrefixTerm(match);
    if (!term) return match;
    if (FullTextIndex::longWordMayBegin(index, *term)) return match;
    for (auto word = index.allterms_begin(*term); word != index.allterms_end(*term); ++word)
        if (*word != *term) return match;
    return match.substr(0, match.size() - 1);
}

/// The question's words as the Xapian index holds them: each quoted term of an all-terms
/// expression as FTS5's tokenizer makes it; when the last one is a prefix, the indexed words it
/// stands for.
struct IndexTerms {
    std::vector<std::string> words;       ///< in the question's order, the last one the prefix if any
    std::vector<std::string> expansions;  ///< the indexed words that begin with the prefix
    bool prefix() const { return !expansions.empty(); }
};

/// Past this many words for one prefix, FTS5 answers: Xapian walks one posting list a word, and
/// past a few hundred it gains little on FTS5.
constexpr size_t maxPrefixExpansions = 512;

/// The question as the index can answer it exactly as FTS5 would, or none: a term FTS5 reads
/// as a phrase of several tokens, two of the question's words that fold into one, or a prefix
/// that stands for too many words. No words: no row can match.
std::optional<IndexTerms> indexTerms(const std::string& match, const Xapian::Database& index,
                                     FullTextTokenizer& tokenizer) {
    IndexTerms out;
    size_t at = 0;
    bool prefix = false;
    while (at < match.size()) {
        if (prefix || match[at] != '"') return std::nullopt;
        const size_t close = match.find('"', at + 1);
        if (close == std::string::npos) return std::nullopt;
        auto tokens = tokenizer.tokens(std::string_view(match).substr(at + 1, close - at - 1), true);
        if (tokens.size() != 1 || tokens[0].size() > FullTextIndex::longestTerm) return std::nullopt;
        out.words.push_back(std::move(tokens[0]));
        at = close + 1;
        if (at < match.size() && match[at] == '*') {
            prefix = true;
            ++at;
        }
        if (at < match.size() && match[at] == ' ') ++at;
    }
    if (out.words.empty()) return std::nullopt;
    // A prefix is its own term beside a word it equals or begins, as it is to FTS5.
    const auto words = out.words.end() - (prefix ? 1 : 0);
    for (auto w = out.words.begin(); w != words; ++w)
        if (std::find(out.words.begin(), w, *w) != w) return std::nullopt;
    if (prefix) {
        std::string& stem = out.words.back();
        // A prefix the index holds as a term of its own is searched as that term: its rows and
        // frequencies are the prefix's, words too long to be terms among them.
        size_t characters = 0;
        for (const char c : stem) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (characters >= FullTextIndex::shortestPrefix && characters <= FullTextIndex::longestPrefix) {
            stem = FullTextIndex::prefixTerm(stem);
            return out;
        }
        // Otherwise its words are listed, and a word too long for the index that begins with
        // the prefix is in no list: FTS5 holds it.
        if (FullTextIndex::longWordMayBegin(index, stem)) return std::nullopt;
        for (auto term = index.allterms_begin(stem); term != index.allterms_end(stem); ++term) {
            out.expansions.push_back(*term);
            if (out.expansions.size() > maxPrefixExpansions) return std::nullopt;
        }
        if (out.expansions.empty()) return IndexTerms{};
    }
    return out;
}

/// How many of the index's `rows` rows hold any of `words`, as FTS5 counts a prefix's rows for
/// its idf, when the words' own row counts tell: one word, or one of them in half the rows (a
/// count of half or more stands for any larger one, since FTS5's idf is the same for all).
std::optional<int64_t> rowsHoldingAnyByStatistics(const Xapian::Database& index, const std::vector<std::string>& words,
                                                  int64_t rows) {
    Xapian::doccount most = 0;
    for (const auto& w : words) most = std::max(most, index.get_termfreq(w));
    if (words.size() == 1 || 2 * static_cast<int64_t>(most) >= rows) return most;
    return std::nullopt;
}

/// The rows a match run with half the index's `rows` as its least count counted, up to half:
/// Xapian counts every match up to it, so below it the bounds meet. None if they do not.
std::optional<int64_t> rowsCounted(const Xapian::MSet& counted, int64_t rows) {
    const auto lower = static_cast<int64_t>(counted.get_matches_lower_bound());
    if (2 * lower < rows && lower != static_cast<int64_t>(counted.get_matches_upper_bound())) return std::nullopt;
    return lower;
}

/// Half the rows, rounded up: the least count of a match that counts a prefix's rows.
Xapian::doccount halfOf(int64_t rows) { return static_cast<Xapian::doccount>((rows + 1) / 2); }

/// The same count for any `words`, in one walk of their rows up to half of them.
std::optional<int64_t> rowsHoldingAny(const Xapian::Database& index, const std::vector<std::string>& words,
                                      int64_t rows) {
    if (auto told = rowsHoldingAnyByStatistics(index, words, rows)) return told;
    Xapian::Enquire count(index);
    count.set_query(Xapian::Query(Xapian::Query::OP_OR, words.begin(), words.end()));
    count.set_weighting_scheme(Xapian::BoolWeight());
    return rowsCounted(count.get_mset(0, 0, halfOf(rows)), rows);
}

/// The Xapian index of one kind as the read's snapshot holds it, or none when the two differ:
/// the index is behind (the snapshot lists a change of the kind the index has not committed)
/// or ahead (it committed a change made after the snapshot began).
struct KindIndex {
    Xapian::Database db;
    FullTextShards::Committed committed;
    /// The shards of `db` each on its own, in its order, where a folder holds them.
    std::vector<Xapian::Database> each;
};
std::filesystem::path kindFolder(const KindQuery& k, const FullTextView& view) {
    return view.folder / (k.kind == SearchTargetKind::memory ? "memories" : "sources");
}
std::optional<KindIndex> indexOfKind(const KindQuery& k, const FullTextView& view, Database& db) {
    if (k.kind == SearchTargetKind::node || (view.folder.empty() && !view.inMemory)) return std::nullopt;
    if (!view.inMemory && FullTextReader::distrusted(kindFolder(k, view))) return std::nullopt;
    const bool memories = k.kind == SearchTargetKind::memory;
    // The snapshot begins with this read, before the index is opened.
    const int64_t latest =
        db.fetchInt64("SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'full_text_pending'), 0)").value_or(0);
    KindIndex out;
    const auto kind = memories ? FullTextIndex::Kind::memory : FullTextIndex::Kind::source;
    try {
        if (view.inMemory) {
            out.committed = view.inMemory->shards(kind).openCommitted(out.db);
        } else {
            const auto& shards = FullTextReader::of(db).committed(
                kindFolder(k, view), view.shardRows > 0 ? view.shardRows : FullTextIndex::defaultShardRows);
            out.db = shards.all;
            out.committed = shards.committed;
            out.each = shards.each;
        }
    } catch (const DaxelError&) {
        return std::nullopt;  // a shard the writer has begun but not yet committed: FTS5 answers
    }
    if (out.committed.lastChange > latest || !FullTextIndex::agreesWithFTS5(db, kind, out.db)) return std::nullopt;
    // An index of no rows that agrees with FTS5 holds what it holds: nothing, whatever is listed.
    if (out.db.get_doccount() == 0) return out;
    const int kindNumber = memories ? 1 : 0;
    const bool behind = view.inMemory ? FullTextReader::listsChangeAfter(db, kindNumber, out.committed.lastChange)
                                      : FullTextReader::of(db).listsChangeAfter(db, kindFolder(k, view), kindNumber,
                                                                                out.committed.lastChange, latest);
    if (behind) return std::nullopt;
    return out;
}

/// Every row of the index that holds all of `terms`, scored exactly as FTS5 scores it (its
/// terms in the question's order, from the same statistics), in one forward walk of each
/// term's postings: the rarest term leads and the others skip to its rows, so no posting is
/// read twice. With `cut`, a row scoring below the best ones seen so far is left out: it
/// cannot enter the top. `matched` counts every row found, and its smallest and largest.
std::vector<Scored> scoredRows(const Xapian::Database& x, const std::vector<std::string>& terms,
                               const std::vector<double>& idf, double averageLength,
                               const FullTextShards::Committed& committed, RunningCut* cut, Matched& matched) {
    std::vector<size_t> rarestFirst(terms.size());
    for (size_t i = 0; i < rarestFirst.size(); ++i) rarestFirst[i] = i;
    std::vector<Xapian::doccount> rowsWith;
    for (const auto& term : terms) rowsWith.push_back(x.get_termfreq(term));
    std::stable_sort(rarestFirst.begin(), rarestFirst.end(), [&](size_t a, size_t b) { return rowsWith[a] < rowsWith[b]; });
    std::vector<Xapian::PostingIterator> postings, ends;
    for (const auto& term : terms) {
        postings.push_back(x.postlist_begin(term));
        ends.push_back(x.postlist_end(term));
    }
    matched = Matched{};
    std::vector<Scored> out;
    const size_t lead = rarestFirst.front();
    if (postings[lead] == ends[lead]) return out;
    Xapian::docid target = *postings[lead];
    for (;;) {
        bool everyTerm = true;
        for (size_t i : rarestFirst) {
            postings[i].skip_to(target);
            if (postings[i] == ends[i]) return out;
            if (*postings[i] != target) {
                target = *postings[i];
                everyTerm = false;
                break;
            }
        }
        if (!everyTerm) continue;
        const double length = static_cast<double>(postings[lead].get_doclength() / FullTextIndex::lengthUnits);
        double score = 0.0;
        for (size_t i = 0; i < terms.size(); ++i)
            score += BM25::termScore(idf[i], static_cast<double>(postings[i].get_wdf()) / FullTextIndex::frequencyUnits,
                                     length, averageLength);
        const int64_t seq = committed.seqOf(target);
        matched.first = matched.rows == 0 ? seq : std::min(matched.first, seq);
        matched.last = matched.rows == 0 ? seq : std::max(matched.last, seq);
        ++matched.rows;
        if (!cut || score >= cut->value()) out.push_back(Scored{score, seq});
        if (cut) cut->see(score);
        ++postings[lead];
        if (postings[lead] == ends[lead]) return out;
        target = *postings[lead];
    }
}


/// What the searches of one read share: each kind's index as the read's snapshot holds it,
/// opened once; the first passes ranked together (rankTogether), by query and kind; the records
/// and times read so far.
struct Batch {
    std::map<const KindQuery*, std::optional<KindIndex>> indexes;
    std::map<std::pair<size_t, const KindQuery*>, std::pair<std::vector<Found>, Matched>> ranked;
    std::deque<KnownRecords> records;
    std::map<std::pair<size_t, const KindQuery*>, std::string> forIndex;  ///< each query's expression per kind
    std::map<const KindQuery*, NewestTimes> times;

    KnownRecords& recordsOf(const KindQuery& k, const FilterSQL& filter) {
        for (KnownRecords& r : records)
            if (r.kind == &k && r.clauses == filter.andClauses() && r.arguments == filter.arguments) return r;
        return records.emplace_back(KnownRecords{&k, filter.andClauses(), filter.arguments, {}});
    }

    std::optional<KindIndex>& indexOf(const KindQuery& k, const FullTextView& view, Database& db) {
        auto it = indexes.find(&k);
        if (it == indexes.end()) it = indexes.emplace(&k, indexOfKind(k, view, db)).first;
        return it->second;
    }
};

/// The best `limit` records of one kind from the Xapian index, as bestOfKind finds them. A
/// question of whole words whose rarest is in at most `view.walkedRows` rows: every row holding them
/// scored once (scoredRows), pruned as bestOfKind prunes, records read by bestRecords.
/// Otherwise the index proposes rows best first by its bm25, each is scored again exactly as
/// FTS5 scores it (its terms in the question's order, from the same statistics), and rows are
/// taken, with their records read in batches, until `limit` have passed the filters and no row
/// left can reach the limit-th best score. None when the index cannot answer the question, or
/// when the filters refuse so many rows that FTS5 does better.
std::optional<std::vector<Found>> bestOfKindFromIndex(const KindQuery& k, const std::string& match,
                                                      const FilterSQL& filter, int64_t limit, const FullTextView& view,
                                                      Database& db, Matched& matched, Batch* batch = nullptr) {
    // After an error, the other searches of the read leave the kind's index alone.
    const auto dropShared = [&] {
        if (batch) batch->indexes[&k] = std::nullopt;
    };
    try {
        std::optional<KindIndex> own;
        std::optional<KindIndex>& index = batch ? batch->indexOf(k, view, db) : (own = indexOfKind(k, view, db));
        if (!index) return std::nullopt;
        auto question = indexTerms(match, index->db, FullTextReader::of(db).tokenizer(db));
        if (!question) return std::nullopt;
        if (question->words.empty() || index->committed.shards.empty()) return std::vector<Found>{};
        const std::vector<std::string>* terms = &question->words;
        const size_t words = terms->size() - (question->prefix() ? 1 : 0);  // the prefix's term is last
        Xapian::Database& x = index->db;
        const auto rows = static_cast<int64_t>(x.get_doccount());
        // FTS5's statistics: rows, tokens a row on average, rows holding each term.
        const double averageLength = static_cast<double>(static_cast<int64_t>(x.get_total_length()) /
                                                         FullTextIndex::lengthUnits) /
                                     static_cast<double>(rows);
        std::vector<double> idf;
        for (size_t i = 0; i < words; ++i)
            idf.push_back(BM25::inverseFrequency(rows, static_cast<int64_t>(x.get_termfreq((*terms)[i]))));
        const size_t wanted = static_cast<size_t>(limit);
        if (!question->prefix()) {
            Xapian::doccount rarest = std::numeric_limits<Xapian::doccount>::max();
            for (const auto& term : *terms) rarest = std::min(rarest, x.get_termfreq(term));
            for (bool pruned = filter.andClauses().empty(); rarest <= view.walkedRows; pruned = false) {
                RunningCut best(wanted);
                std::vector<Scored> scored =
                    scoredRows(x, *terms, idf, averageLength, index->committed, pruned ? &best : nullptr, matched);
                size_t read = 0;
                std::vector<Found> found = bestRecords(k, filter, wanted, db, std::move(scored), read);
                // A row of the top without its record: rows the cut left out may belong in it.
                if (pruned && found.size() < read) continue;
                ++rankedFromIndex;
                return inKindOrder(std::move(found), k, wanted);
            }
        }
        std::vector<Xapian::Query> conjuncts;
        for (size_t i = 0; i < words; ++i) conjuncts.emplace_back((*terms)[i], StoreBM25::wordWqf);
        // A prefix alone ranks its rows alike whatever its idf, so the ranking's own walk counts
        // them: Xapian weighs it with idf 1, and its weights are scaled by the idf once known.
        bool countWhileRanking = false;
        double scale = 1;
        if (question->prefix()) {
            auto holding = words > 0 ? rowsHoldingAny(x, question->expansions, rows)
                                     : rowsHoldingAnyByStatistics(x, question->expansions, rows);
            if (!holding && words > 0) return std::nullopt;
            countWhileRanking = !holding;
            idf.push_back(holding ? BM25::inverseFrequency(rows, *holding) : 1.0);
            conjuncts.emplace_back(Xapian::Query::OP_SYNONYM, question->expansions.begin(),
                                   question->expansions.end());
        }

        std::vector<size_t> byTerm(words);
        for (size_t i = 0; i < byTerm.size(); ++i) byTerm[i] = i;
        std::sort(byTerm.begin(), byTerm.end(), [&](size_t a, size_t b) { return (*terms)[a] < (*terms)[b]; });
        std::vector<double> frequency(terms->size());

        // Rows of equal weight come in row order, so that the pages of one question follow on.
        Xapian::Enquire enquire(x);
        enquire.set_query(Xapian::Query(Xapian::Query::OP_AND, conjuncts.begin(), conjuncts.end()));
        enquire.set_weighting_scheme(
            StoreBM25(FullTextIndex::lengthUnits, FullTextIndex::frequencyUnits,
                      question->prefix() ? std::optional<double>(idf.back()) : std::nullopt));

        const size_t budget = std::max<size_t>(64 * wanted, 4096);  // rows read before FTS5 is asked instead
        std::vector<Found> found;
        std::optional<double> cut;
        size_t offset = 0, page = std::max<size_t>(2 * wanted, 32);
        int64_t lastRow = 0;
        for (;;) {
            const Xapian::MSet mset = enquire.get_mset(static_cast<Xapian::doccount>(offset),
                                                       static_cast<Xapian::doccount>(page),
                                                       countWhileRanking && offset == 0 ? halfOf(rows) : 0);
            if (offset == 0) matched.rows = static_cast<int64_t>(mset.get_matches_estimated());
            if (offset == 0 && countWhileRanking) {
                const auto holding = rowsCounted(mset, rows);
                if (!holding) return std::nullopt;
                idf.back() = scale = BM25::inverseFrequency(rows, *holding);
            }
            if (mset.empty()) break;
            std::unordered_map<int64_t, double> scoreOf;
            std::vector<int64_t> taken;
            double lowest = 0;
            // A question of whole terms, every one in every row of the page: their frequencies and
            // the rows' lengths from one forward walk of each term's postings over the page's
            // rows in order, which reads less than each row's term list (prefix terms make those
            // long).
            std::unordered_map<Xapian::docid, std::pair<Xapian::termcount, std::vector<Xapian::termcount>>> postedOf;
            if (!question->prefix()) {
                std::vector<Xapian::docid> inOrder;
                for (auto it = mset.begin(); it != mset.end(); ++it) inOrder.push_back(*it);
                std::sort(inOrder.begin(), inOrder.end());
                for (size_t i = 0; i < terms->size(); ++i) {
                    auto posting = x.postlist_begin((*terms)[i]);
                    const auto end = x.postlist_end((*terms)[i]);
                    for (const Xapian::docid d : inOrder) {
                        posting.skip_to(d);
                        auto& [length, wdf] = postedOf[d];
                        wdf.resize(terms->size());
                        if (posting == end || *posting != d) continue;
                        wdf[i] = posting.get_wdf();
                        length = posting.get_doclength();
                    }
                }
            }
            for (auto it = mset.begin(); it != mset.end(); ++it) {
                const Xapian::docid docid = *it;
                lowest = it.get_weight() * scale;
                const auto posted = postedOf.find(docid);
                const double length = static_cast<double>(
                    (posted != postedOf.end() ? posted->second.first : x.get_doclength(docid)) / FullTextIndex::lengthUnits);
                // The row's frequencies, then summed in the question's order as FTS5 sums them.
                if (posted != postedOf.end()) {
                    for (size_t i = 0; i < terms->size(); ++i)
                        frequency[i] = static_cast<double>(posted->second.second[i]) / FullTextIndex::frequencyUnits;
                } else {
                    auto term = x.termlist_begin(docid);
                    for (size_t i : byTerm) {
                        term.skip_to((*terms)[i]);
                        frequency[i] = term != x.termlist_end(docid) && *term == (*terms)[i]
                                           ? static_cast<double>(term.get_wdf()) / FullTextIndex::frequencyUnits
                                           : 0.0;
                    }
                }
                // A prefix occurs in a row as often as all its words together.
                if (question->prefix()) {
                    const std::string& stem = terms->back();
                    Xapian::termcount units = 0;
                    auto term = x.termlist_begin(docid);
                    for (term.skip_to(stem); term != x.termlist_end(docid) && (*term).starts_with(stem); ++term)
                        units += term.get_wdf();
                    frequency.back() = static_cast<double>(units) / FullTextIndex::frequencyUnits;
                }
                double score = 0.0;
                for (size_t i = 0; i < terms->size(); ++i)
                    score += BM25::termScore(idf[i], frequency[i], length, averageLength);
                const int64_t seq = index->committed.seqOf(docid);
                lastRow = std::max(lastRow, seq);
                scoreOf.emplace(seq, score);
                taken.push_back(seq);
            }
            readRecords(k, filter, jsonArray(taken, [](int64_t r) { return r; }), scoreOf, db, found);
            offset += mset.size();
            if (auto best = wantedthBest(found, wanted)) cut = best;
            // Xapian's own sums may differ from the exact ones in the last bits: a row it puts a
            // hair below the cut may still tie with it.
            if (cut && lowest < *cut * (1 - 1e-9)) break;
            if (mset.size() < page) break;
            if (offset >= budget) return std::nullopt;
            page *= 2;
        }
        matched.first = 1;
        matched.last = std::max<int64_t>(lastRow, rows);
        ++rankedFromIndex;
        return inKindOrder(std::move(found), k, wanted);
    } catch (const Xapian::DatabaseModifiedError&) {
        // An index being replaced under the search: FTS5 answers, and the next search opens
        // the shards afresh.
        dropShared();
        if (!view.folder.empty()) FullTextReader::of(db).forget(kindFolder(k, view));
        return std::nullopt;
    } catch (const Xapian::DatabaseOpeningError&) {
        dropShared();
        if (!view.folder.empty()) FullTextReader::of(db).forget(kindFolder(k, view));
        return std::nullopt;
    } catch (const Xapian::Error&) {
        // A damaged shard: FTS5 answers, and searches of this process ask the shards no more
        // until they are checked, set aside or made again.
        dropShared();
        if (!view.folder.empty()) {
            FullTextReader::of(db).forget(kindFolder(k, view));
            FullTextReader::distrust(kindFolder(k, view));
            if (view.searchFailed) view.searchFailed(k.kind);
        }
        return std::nullopt;
    }
}

/// A prefix that stands for more words than this is left to its own search, beside a joint walk.
constexpr size_t maxJointExpansions = 16;

/// One posting list of a joint walk: a word's, or the union of a prefix's words, with its idf
/// and the share of the score of the row it last scored.
class JointTerm {
public:
    JointTerm(const Xapian::Database& x, const std::vector<std::string>& terms, double idf) : idf(idf) {
        for (const auto& t : terms) {
            at_.push_back(x.postlist_begin(t));
            end_.push_back(x.postlist_end(t));
            row_.push_back(at_.back() == end_.back() ? 0 : *at_.back());
        }
        settle();
    }
    /// The smallest row any of its words is at; 0 once all have ended.
    Xapian::docid current() const { return current_; }
    void skipTo(Xapian::docid row) {
        if (current_ == 0 || current_ >= row) return;
        for (size_t i = 0; i < at_.size(); ++i)
            if (row_[i] != 0 && row_[i] < row) {
                at_[i].skip_to(row);
                row_[i] = at_[i] == end_[i] ? 0 : *at_[i];
            }
        settle();
    }
    void next() {
        const Xapian::docid row = current_;
        for (size_t i = 0; i < at_.size(); ++i)
            if (row_[i] == row) {
                ++at_[i];
                row_[i] = at_[i] == end_[i] ? 0 : *at_[i];
            }
        settle();
    }
    /// At `current()`: the row's length in the index's units.
    Xapian::termcount length() const {
        for (size_t i = 0; i < at_.size(); ++i)
            if (row_[i] == current_) return at_[i].get_doclength();
        return 0;
    }
    /// At `current()`: its share of the row's score, computed once a row.
    double share(double length, double averageLength) {
        if (sharedRow_ == current_) return share_;
        sharedRow_ = current_;
        share_ = BM25::termScore(idf, frequency(), length, averageLength);
        return share_;
    }
    /// At `current()`: the largest share a row of its frequency can have, that of a row of
    /// `shortest` length (bm25 falls as the length grows), computed once a row. It depends on
    /// the row's frequency alone, of which most rows share a few small ones: those are computed
    /// once a walk.
    double ceiling(double shortest, double averageLength) {
        if (ceilingRow_ == current_) return ceiling_;
        ceilingRow_ = current_;
        const Xapian::termcount units = frequencyUnits();
        if (units < ceilingOf_.size() && ceilingOf_[units] >= 0) return ceiling_ = ceilingOf_[units];
        ceiling_ = BM25::termScore(idf, static_cast<double>(units) / FullTextIndex::frequencyUnits, shortest,
                                   averageLength);
        if (units < knownCeilings) {
            if (ceilingOf_.empty()) ceilingOf_.assign(knownCeilings, -1.0);  // bm25 is never below 0
            ceilingOf_[units] = ceiling_;
        }
        return ceiling_;
    }
    const double idf;

private:
    /// At `current()`: the units of all its words in the row.
    Xapian::termcount frequencyUnits() {
        if (unitsRow_ != current_) {
            unitsRow_ = current_;
            units_ = 0;
            for (size_t i = 0; i < at_.size(); ++i)
                if (row_[i] == current_) units_ += at_[i].get_wdf();
        }
        return units_;
    }
    /// At `current()`: bm25's frequency.
    double frequency() { return static_cast<double>(frequencyUnits()) / FullTextIndex::frequencyUnits; }
    void settle() {
        current_ = 0;
        for (const Xapian::docid r : row_)
            if (r != 0 && (current_ == 0 || r < current_)) current_ = r;
    }
    std::vector<Xapian::PostingIterator> at_, end_;
    std::vector<Xapian::docid> row_;  // where each word's postings are, 0 once ended
    Xapian::docid current_ = 0;
    Xapian::docid sharedRow_ = 0, ceilingRow_ = 0, unitsRow_ = 0;
    double share_ = 0, ceiling_ = 0;
    Xapian::termcount units_ = 0;
    /// The ceilings of the small frequencies, by units, as far as they are known (-1 where not).
    static constexpr Xapian::termcount knownCeilings = 64;
    std::vector<double> ceilingOf_;
};

/// What a joint walk reads: its posting lists (a word's, or a prefix's words) with their idf
/// over the whole index, and each query's lists in the question's order and the one of fewest
/// rows, which leads.
struct JointPlan {
    struct Question {
        std::vector<size_t> terms;
        size_t lead = 0;
        bool pruned = false;
        size_t wanted = 0;
    };
    std::vector<std::vector<std::string>> lists;
    std::vector<double> idf;
    std::vector<Question> questions;
    double averageLength = 0;
};

/// What a joint walk found for one query: the rows that may enter its top, and every matched row.
struct Walked {
    std::vector<Scored> rows;
    Matched matched;
};

/// The joint walk over `shard`, the shard at `position` of `count` of the index (the whole
/// index as one, position 0 of 1): the rows of each query's leading list are visited once for
/// all queries in row order, the other lists skip to them, each list's share of a row's score
/// is computed once, and each query sums its shares in its own order as FTS5 does. A row
/// scoring below the best `wanted` of its query seen so far is left out where the query is
/// pruned: the top of the whole index is within the tops of its shards. Such a row is mostly
/// known from its frequencies alone: its score with the shard's shortest length, summed in the
/// same order, is at least its own, so when that falls below the best its length is never read
/// (a common word's rows are nearly all of a few low frequencies).
/// With `ranges`, only the ranges of the shard's rows it hands out are walked, which the walkers
/// of one shard take in turn; one that keeps what it found in its earlier ranges still keeps
/// every row that may enter the top.
struct ShardRanges;
std::vector<Walked> walkTogether(const Xapian::Database& shard, uint32_t position, uint32_t count,
                                 const JointPlan& plan, const FullTextShards::Committed& committed,
                                 ShardRanges* ranges = nullptr);

/// The rows of one shard in ranges, handed out in row order to the walkers that read it side by
/// side (each on its own handle): a walker that is slowed down (its core shared) takes fewer of
/// them, and the other more.
struct ShardRanges {
    ShardRanges(Xapian::docid lastRow, uint32_t count) : lastRow(lastRow), count(count) {}
    /// The next range, from its first row up to (not with) its end (0: the shard's end); none
    /// once all are taken.
    std::optional<std::pair<Xapian::docid, Xapian::docid>> take() {
        const uint32_t c = next.fetch_add(1);
        if (c >= count) return std::nullopt;
        const auto start = [&](uint32_t i) {
            return static_cast<Xapian::docid>(static_cast<uint64_t>(lastRow) * i / count + 1);
        };
        return std::pair(start(c), c + 1 == count ? Xapian::docid{0} : start(c + 1));
    }
    const Xapian::docid lastRow;
    const uint32_t count;
    std::atomic<uint32_t> next{0};
};

std::vector<Walked> walkTogether(const Xapian::Database& shard, uint32_t position, uint32_t count,
                                 const JointPlan& plan, const FullTextShards::Committed& committed,
                                 ShardRanges* ranges) {
    std::vector<JointTerm> lists;
    lists.reserve(plan.lists.size());
    for (size_t l = 0; l < plan.lists.size(); ++l) lists.emplace_back(shard, plan.lists[l], plan.idf[l]);
    // The leading lists, each with the questions it leads: at a row only the questions whose
    // lead is there are looked at.
    std::vector<size_t> leads;
    std::vector<std::vector<size_t>> led;
    std::vector<RunningCut> best;
    for (size_t i = 0; i < plan.questions.size(); ++i) {
        const size_t lead = plan.questions[i].lead;
        const auto place = static_cast<size_t>(std::find(leads.begin(), leads.end(), lead) - leads.begin());
        if (place == leads.size()) {
            leads.push_back(lead);
            led.emplace_back();
        }
        led[place].push_back(i);
        best.emplace_back(plan.questions[i].wanted);
    }
    std::vector<size_t> atRow(leads.size());  // the leads at the row, by their place in `leads`
    const auto seqOf = [&](Xapian::docid row) { return committed.seqOf((row - 1) * count + position + 1); };
    // A shard's rows follow its sequence numbers, so the first and last rows matched tell the
    // smallest and largest; the whole index as one interleaves its shards' rows.
    const bool inSeqOrder = count > 1 || committed.shards.size() <= 1;
    std::vector<std::pair<Xapian::docid, Xapian::docid>> firstAndLast(plan.questions.size());
    const double shortest = static_cast<double>(shard.get_doclength_lower_bound() / FullTextIndex::lengthUnits);
    std::vector<Walked> out(plan.questions.size());
    using Range = std::optional<std::pair<Xapian::docid, Xapian::docid>>;
    for (Range range = ranges ? ranges->take() : Range(std::pair(Xapian::docid{1}, Xapian::docid{0})); range;
         range = ranges ? ranges->take() : Range()) {
        const auto [from, to] = *range;
        for (JointTerm& list : lists) list.skipTo(from);
        for (;;) {
            Xapian::docid row = 0;
            for (size_t l : leads)
                if (const auto at = lists[l].current(); at != 0 && (row == 0 || at < row)) row = at;
            if (row == 0 || (to != 0 && row >= to)) break;
            // Which leads are at the row is as good as random from one row to the next: counted
            // without a branch to guess.
            size_t leadsAtRow = 0;
            for (size_t p = 0; p < leads.size(); ++p) {
                atRow[leadsAtRow] = p;
                leadsAtRow += lists[leads[p]].current() == row;
            }
            double length = -1;
            for (size_t a = 0; a < leadsAtRow; ++a) {
                for (size_t i : led[atRow[a]]) {
                    const auto& q = plan.questions[i];
                    bool everyTerm = true;
                    for (size_t t : q.terms) {
                        lists[t].skipTo(row);
                        if (lists[t].current() != row) {
                            everyTerm = false;
                            break;
                        }
                    }
                    if (!everyTerm) continue;
                    Matched& m = out[i].matched;
                    if (inSeqOrder) {
                        if (m.rows == 0) firstAndLast[i].first = row;
                        firstAndLast[i].second = row;
                    } else {
                        const int64_t seq = seqOf(row);
                        m.first = m.rows == 0 ? seq : std::min(m.first, seq);
                        m.last = m.rows == 0 ? seq : std::max(m.last, seq);
                    }
                    ++m.rows;
                    if (q.pruned) {
                        double ceiling = 0.0;
                        for (size_t t : q.terms) ceiling += lists[t].ceiling(shortest, plan.averageLength);
                        if (ceiling < best[i].value()) continue;
                    }
                    if (length < 0) length = static_cast<double>(lists[q.lead].length() / FullTextIndex::lengthUnits);
                    double score = 0.0;
                    for (size_t t : q.terms) score += lists[t].share(length, plan.averageLength);
                    if (!q.pruned || score >= best[i].value()) out[i].rows.push_back(Scored{score, seqOf(row)});
                    if (q.pruned) best[i].see(score);
                }
            }
            for (size_t a = 0; a < leadsAtRow; ++a) lists[leads[atRow[a]]].next();
        }
    }
    if (inSeqOrder)
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i].matched.rows > 0) {
                out[i].matched.first = seqOf(firstAndLast[i].first);
                out[i].matched.last = seqOf(firstAndLast[i].second);
            }
    return out;
}

/// The first passes of several queries over one kind's index in one joint walk of their words'
/// postings (walkTogether), where a question's texts share their words (its keywords searched
/// together and each on its own); the shards of a folder are walked side by side. Each query
/// gets what bestOfKindFromIndex would give it, in `batch.ranked`; a query the walk cannot
/// answer so (a prefix of many words, a row of its top without a record) is left to its own
/// search.
void rankTogether(const KindQuery& k, const std::vector<TextSearchQuery>& queries,
                  const std::vector<std::optional<std::string>>& all, const FullTextView& view, Database& db,
                  Batch& batch) {
    try {
        auto& index = batch.indexOf(k, view, db);
        if (!index || index->committed.shards.empty()) return;
        Xapian::Database& x = index->db;
        const auto rows = static_cast<int64_t>(x.get_doccount());
        if (rows == 0) return;
        JointPlan plan;
        plan.averageLength = static_cast<double>(static_cast<int64_t>(x.get_total_length()) / FullTextIndex::lengthUnits) /
                             static_cast<double>(rows);
        auto& tokenizer = FullTextReader::of(db).tokenizer(db);
        std::map<std::vector<std::string>, size_t> listOf;
        std::vector<int64_t> listRows;
        std::vector<size_t> queryOf;
        std::vector<FilterSQL> filterOf;
        for (size_t q = 0; q < queries.size(); ++q) {
            if (!all[q] || !queries[q].filters.targetKinds.count(k.kind)) continue;
            auto filter = filterFor(k.kind, k.alias, queries[q].filters);
            if (!filter) continue;
            const std::string& expression = batch.forIndex[{q, &k}] = forIndex(*all[q], x);
            const auto question = indexTerms(expression, x, tokenizer);
            if (!question || question->words.empty() || question->expansions.size() > maxJointExpansions) continue;
            const size_t words = question->words.size() - (question->prefix() ? 1 : 0);
            std::vector<std::pair<std::vector<std::string>, std::optional<int64_t>>> wanted;
            for (size_t i = 0; i < words; ++i)
                wanted.emplace_back(std::vector<std::string>{question->words[i]},
                                    static_cast<int64_t>(x.get_termfreq(question->words[i])));
            if (question->prefix()) {
                std::vector<std::string> expansions = question->expansions;
                std::sort(expansions.begin(), expansions.end());
                wanted.emplace_back(std::move(expansions), rowsHoldingAny(x, question->expansions, rows));
                if (!wanted.back().second) continue;
            }
            JointPlan::Question out;
            out.pruned = filter->andClauses().empty();
            out.wanted = static_cast<size_t>(queries[q].limit);
            for (auto& [terms, holding] : wanted) {
                auto [it, isNew] = listOf.try_emplace(terms, plan.lists.size());
                if (isNew) {
                    plan.lists.push_back(terms);
                    plan.idf.push_back(BM25::inverseFrequency(rows, *holding));
                    listRows.push_back(*holding);
                }
                out.terms.push_back(it->second);
            }
            out.lead = *std::min_element(out.terms.begin(), out.terms.end(),
                                         [&](size_t a, size_t b) { return listRows[a] < listRows[b]; });
            plan.questions.push_back(std::move(out));
            queryOf.push_back(q);
            filterOf.push_back(std::move(*filter));
        }
        if (plan.questions.size() < 2) return;  // alone, a query is best searched on its own

        std::vector<Walked> walked;
        const auto& each = index->each;
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        // With cores to spare, each shard is walked by two threads side by side, the second on a
        // handle of its own; where the reader closes its shards after each search, opening more
        // would cost more than it saves.
        std::vector<Xapian::Database> spare;
        if (!each.empty() && 2 * each.size() <= cores && view.keepOpen && !view.folder.empty())
            spare = FullTextReader::of(db).spares(kindFolder(k, view));
        if (each.size() < 2 && spare.empty()) {
            walked = walkTogether(x, 0, 1, plan, index->committed);
        } else {
            // Each shard is a database of its own, which one thread at a time may read. With a
            // second handle on each, two threads take its rows' ranges in turn.
            constexpr uint32_t rangesAShard = 8;
            struct Part {
                const Xapian::Database* shard;
                uint32_t position;
                ShardRanges* ranges;
            };
            std::deque<ShardRanges> ranges;
            std::vector<Part> parts;
            for (size_t i = 0; i < each.size(); ++i) {
                const auto position = static_cast<uint32_t>(i);
                if (spare.size() != each.size()) {
                    parts.push_back(Part{&each[i], position, nullptr});
                    continue;
                }
                ShardRanges* shared = &ranges.emplace_back(each[i].get_lastdocid(), rangesAShard);
                parts.push_back(Part{&each[i], position, shared});
                parts.push_back(Part{&spare[i], position, shared});
            }
            std::vector<std::vector<Walked>> perPart(parts.size());
            const auto walkPart = [&](size_t p) {
                perPart[p] = walkTogether(*parts[p].shard, parts[p].position, static_cast<uint32_t>(each.size()), plan,
                                          index->committed, parts[p].ranges);
            };
            {
                TaskGroup group(std::min(parts.size(), cores));
                for (size_t p = 1; p < parts.size(); ++p) group.add([&, p](std::stop_token) { walkPart(p); });
                std::exception_ptr own;
                try {
                    walkPart(0);
                } catch (...) {
                    own = std::current_exception();
                }
                group.wait();
                if (own) std::rethrow_exception(own);
            }
            walked.resize(plan.questions.size());
            for (auto& shardWalked : perPart)
                for (size_t i = 0; i < walked.size(); ++i) {
                    Walked& into = walked[i];
                    const Walked& from = shardWalked[i];
                    if (from.matched.rows > 0) {
                        into.matched.first = into.matched.rows == 0 ? from.matched.first
                                                                    : std::min(into.matched.first, from.matched.first);
                        into.matched.last = std::max(into.matched.last, from.matched.last);
                        into.matched.rows += from.matched.rows;
                    }
                    into.rows.insert(into.rows.end(), from.rows.begin(), from.rows.end());
                }
        }
        for (size_t i = 0; i < plan.questions.size(); ++i) {
            size_t read = 0;
            const size_t wanted = plan.questions[i].wanted;
            std::vector<Found> found = bestRecords(k, filterOf[i], wanted, db, std::move(walked[i].rows), read,
                                                   &batch.recordsOf(k, filterOf[i]), &batch.times[&k]);
            // A row of the top without its record: rows the cut left out may belong in it.
            if (plan.questions[i].pruned && found.size() < read) continue;
            ++rankedFromIndex;
            batch.ranked[{queryOf[i], &k}] = {inKindOrder(std::move(found), k, wanted), walked[i].matched};
        }
    } catch (const Xapian::Error&) {
        // Each query meets the error on its own search, which answers from FTS5.
        for (auto it = batch.ranked.begin(); it != batch.ranked.end();)
            it = it->first.second == &k ? batch.ranked.erase(it) : std::next(it);
    }
}

/// `match` as the kind's index is best searched: in a read of several searches, from the kind's
/// Xapian index where the read opened one that holds its snapshot.
std::string expressionFor(const std::string& match, const KindQuery& k, Database& db, const FullTextView& view,
                          Batch* batch) {
    if (batch) try {
            if (const auto& index = batch->indexOf(k, view, db)) return forIndex(match, index->db);
        } catch (const Xapian::Error&) {
            // The kind's own search meets the error again and answers from FTS5.
        }
    return forIndex(match, k, db);
}

/// A hit before its snippet: the kind and index row it came from, the pass's expression and
/// the index rows of the kind that expression matched.
struct Ranked {
    TextSearchHit hit;
    const KindQuery* kind;
    int64_t ftsRow;
    const std::string* match;
    Matched matched;
};

/// One pass without snippets. Ranking needs only the scores; a snippet tokenises its row's
/// text again, so snippets are made at the end, for the hits the search keeps.
/// With `perIndex`, each index searches the expression as `forIndex` gives it; `expressions`
/// keeps the expressions the hits point to. In a read of several queries, `batch` holds what
/// they share and `query` is this one's place among them.
std::vector<Ranked> rank(const std::string& match, bool perIndex, const TextSearchQuery& query, int64_t limit,
                         Database& db, std::deque<std::string>& expressions, const FullTextView& view,
                         Batch* batch = nullptr, size_t queryIndex = 0) {
    std::vector<Ranked> ranked;
    for (const KindQuery& k : kindQueries()) {
        if (!query.filters.targetKinds.count(k.kind)) continue;
        auto filter = filterFor(k.kind, k.alias, query.filters);
        if (!filter) continue;
        const std::string* shared = nullptr;  // the expression the batch already made for the kind
        if (perIndex && batch)
            if (auto it = batch->forIndex.find({queryIndex, &k}); it != batch->forIndex.end()) shared = &it->second;
        const std::string& expression =
            expressions.emplace_back(!perIndex ? match : shared ? *shared : expressionFor(match, k, db, view, batch));
        Matched matched;
        std::optional<std::vector<Found>> best;
        if (perIndex && batch) {
            if (auto together = batch->ranked.find({queryIndex, &k}); together != batch->ranked.end()) {
                best = std::move(together->second.first);
                matched = together->second.second;
                batch->ranked.erase(together);
            }
        }
        if (perIndex && !best) best = bestOfKindFromIndex(k, expression, *filter, limit, view, db, matched, batch);
        if (!best) best = bestOfKind(k, expression, *filter, limit, db, matched);
        for (Found& f : *best) {
            if (f.unreadableTime) std::rethrow_exception(f.unreadableTime);
            ranked.push_back(Ranked{TextSearchHit{SearchTarget::make(k.kind, std::move(f.id)), f.score, std::string(),
                                                  *f.timestamp},
                                    &k, f.ftsRow, &expression, matched});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.hit.score != b.hit.score) return a.hit.score > b.hit.score;
        return a.hit.timestamp > b.hit.timestamp;
    });
    if (ranked.size() > static_cast<size_t>(limit)) ranked.resize(static_cast<size_t>(limit));
    return ranked;
}

/// The snippets of the kept hits. Of sources and memories, made from the kept rows' text as
/// FTS5 makes them (RowSnippet), in one read of those rows. Otherwise (graph nodes, or a term
/// FTS5 reads as several tokens) by FTS5: a statement walks the expression's index rows once
/// per kind, between the smallest and the largest kept one, making a snippet only for the kept
/// ones (a prefix's rows are gathered once, not once per hit). When the expression is of whole
/// terms and the walk would pass many more rows than are kept (a common term, whose kept rows
/// lie all over the index), each kept row is found on its own instead, which its terms'
/// doclists reach without walking the rows between: a statement costs about as much as walking
/// 200 rows.
std::vector<TextSearchHit> withSnippets(std::vector<Ranked> ranked, Database& db) {
    constexpr int64_t rowsPerStatement = 200;
    std::map<std::pair<const KindQuery*, const std::string*>, std::vector<int64_t>> groups;
    std::map<std::pair<const KindQuery*, const std::string*>, Matched> matched;
    for (const Ranked& r : ranked) {
        groups[{r.kind, r.match}].push_back(r.ftsRow);
        matched[{r.kind, r.match}] = r.matched;
    }
    std::map<std::pair<const KindQuery*, const std::string*>, std::unordered_map<int64_t, std::string>> snippets;
    for (const auto& [key, rows] : groups) {
        auto& made = snippets[key];
        // Made from the kept rows' text where the expression's phrases are single tokens.
        if (!key.first->contentSQL.empty()) {
            auto& tokenizer = FullTextReader::of(db).tokenizer(db);
            if (const auto phrases = RowSnippet::phrases(*key.second, tokenizer)) {
                const KindQuery& k = *key.first;
                std::vector<std::optional<std::string>> columns;
                db.forEachRow(key.first->contentSQL, {jsonArray(rows, [](int64_t r) { return r; })}, [&](const Row& row) {
                    columns.clear();
                    for (int c = 1; c < row.columnCount(); ++c) columns.push_back(row.optionalText(c));
                    if (auto text = RowSnippet::make(columns, *phrases, k.snippetForm, tokenizer))
                        made.emplace(row.int64(0), std::move(*text));
                });
                continue;
            }
        }
        const auto make = [&, &key = key](const std::vector<int64_t>& kept, int64_t low, int64_t high) {
            db.forEachRow(key.first->snippetSQL, {jsonArray(kept, [](int64_t r) { return r; }), *key.second, low, high},
                          [&](const Row& row) {
                              if (auto text = row.optionalText(1)) made.emplace(row.int64(0), std::move(*text));
                          });
        };
        const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
        if (key.second->find('*') == std::string::npos &&
            static_cast<double>(rows.size() * rowsPerStatement) < matched[key].between(*low, *high)) {
            for (int64_t row : rows) make({row}, row, row);
        } else {
            make(rows, *low, *high);
        }
    }
    std::vector<TextSearchHit> hits;
    hits.reserve(ranked.size());
    for (Ranked& r : ranked) {
        const auto& made = snippets[{r.kind, r.match}];
        if (auto it = made.find(r.ftsRow); it != made.end()) r.hit.snippet = it->second;
        hits.push_back(std::move(r.hit));
    }
    return hits;
}

}  // namespace

void trustAgain(const FullTextView& view, SearchTargetKind kind) {
    if (view.folder.empty()) return;
    FullTextReader::trustAgain(view.folder / (kind == SearchTargetKind::memory ? "memories" : "sources"));
}

namespace {

/// Shards are closed after the searches of a read, however they end, where they are not kept
/// open.
struct Closing {
    Database& db;
    const FullTextView& view;
    ~Closing() {
        if (view.keepOpen || view.folder.empty()) return;
        for (const char* kind : {"sources", "memories"}) FullTextReader::of(db).forget(view.folder / kind);
    }
};

/// The hits of one search before their snippets: the all-terms pass's, then (when they are
/// fewer than the limit) the any-terms pass's new ones. `all` is its all-terms expression; in a
/// read of several, as `rank` says.
struct Passes {
    std::vector<Ranked> ranked;
    size_t allTerms = 0;  ///< how many of them the all-terms pass found
};

Passes rankedHits(const TextSearchQuery& query, const std::optional<std::string>& all, Database& db,
                  const FullTextView& view, std::deque<std::string>& expressions, Batch* batch = nullptr,
                  size_t queryIndex = 0) {
    if (query.limit < 1 || !all) return {};
    Passes out;
    out.ranked = rank(*all, true, query, query.limit, db, expressions, view, batch, queryIndex);
    out.allTerms = out.ranked.size();
    if (out.ranked.size() >= static_cast<size_t>(query.limit)) return out;
    auto any = FTSQuery::anyTerms(query.text);
    if (!any) return out;
    std::set<SearchTarget> seen;
    for (const auto& h : out.ranked) seen.insert(h.hit.target);
    const size_t wanted = static_cast<size_t>(query.limit);
    for (auto& h : rank(*any, false, query, query.limit, db, expressions, view)) {
        if (out.ranked.size() >= wanted) break;
        if (!seen.count(h.hit.target)) out.ranked.push_back(std::move(h));
    }
    return out;
}

std::optional<std::string> allTermsOf(const TextSearchQuery& query) {
    return query.limit < 1 ? std::nullopt : FTSQuery::allTerms(query.text, true);
}

}  // namespace

std::vector<TextSearchHit> search(const TextSearchQuery& query, Database& db, const FullTextView& view) {
    if (query.limit < 1) return {};
    Closing closing{db, view};
    std::deque<std::string> expressions;
    // Each kind's index is opened once, and where it holds the snapshot its own word list tells
    // whether the last word begins a longer one.
    Batch batch;
    return withSnippets(rankedHits(query, allTermsOf(query), db, view, expressions, &batch).ranked, db);
}

std::vector<TextSearchHits> searchAll(const std::vector<TextSearchQuery>& queries, Database& db,
                                      const FullTextView& view) {
    Closing closing{db, view};
    Batch batch;
    std::vector<std::optional<std::string>> all;
    for (const auto& query : queries) all.push_back(allTermsOf(query));
    for (const KindQuery& k : kindQueries())
        if (k.kind != SearchTargetKind::node) rankTogether(k, queries, all, view, db, batch);
    std::vector<TextSearchHits> out;
    out.reserve(queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
        std::deque<std::string> expressions;
        Passes passes = rankedHits(queries[i], all[i], db, view, expressions, &batch, i);
        TextSearchHits& hits = out.emplace_back();
        hits.allTermsHits = static_cast<int64_t>(passes.allTerms);
        for (Ranked& r : passes.ranked) {
            hits.rows.push_back(r.ftsRow);
            hits.hits.push_back(std::move(r.hit));
        }
    }
    return out;
}

std::vector<std::string> snippets(const std::vector<TextSnippetRequest>& requests, Database& db) {
    // The expressions the searches ranked with, per kind and pass: an all-terms pass's as the
    // index searched it, an any-terms pass's as FTS5 did.
    std::deque<std::string> expressions;
    std::map<std::tuple<const KindQuery*, std::string, bool>, const std::string*> expressionOf;
    std::map<const KindQuery*, std::vector<size_t>> byKind;
    std::vector<const std::string*> expressionFor(requests.size(), nullptr);
    for (size_t i = 0; i < requests.size(); ++i) {
        const TextSnippetRequest& r = requests[i];
        const KindQuery* k = nullptr;
        for (const KindQuery& kind : kindQueries())
            if (kind.kind == r.target.kind()) k = &kind;
        auto [it, isNew] = expressionOf.try_emplace({k, r.text, r.allTerms}, nullptr);
        if (isNew) {
            if (r.allTerms) {
                // A snippet made from the row's text marks the words a prefix begins in that row,
                // which is what the prefix marks whatever other words the store holds: only one
                // FTS5 makes needs the cheaper form of the term list.
                if (auto all = FTSQuery::allTerms(r.text, true)) {
                    const bool fromRowText =
                        !k->contentSQL.empty() && RowSnippet::phrases(*all, FullTextReader::of(db).tokenizer(db));
                    it->second = &expressions.emplace_back(fromRowText ? *all : forIndex(*all, *k, db));
                }
            } else if (auto any = FTSQuery::anyTerms(r.text)) {
                it->second = &expressions.emplace_back(std::move(*any));
            }
        }
        if (!(expressionFor[i] = it->second)) continue;
        byKind[k].push_back(i);
    }
    // A row whose record is no longer the target's (gone since the search) gets no snippet.
    std::vector<Ranked> ranked;
    std::vector<size_t> requestOf;
    for (const auto& [k, asked] : byKind) {
        std::unordered_map<int64_t, std::string> idOf;
        db.forEachRow(k->recordsStatement(""), {jsonArray(asked, [&](size_t i) { return requests[i].row; })},
                      [&](const Row& row) { idOf.emplace(row.int64(0), row.text(1)); });
        for (size_t i : asked) {
            const auto it = idOf.find(requests[i].row);
            if (it == idOf.end() || it->second != requests[i].target.rawID()) continue;
            // Taken as if every row between the kept ones matched: kept rows far apart are each
            // found on their own rather than by a walk of the rows between them.
            const Matched everyRow{std::numeric_limits<int32_t>::max(), 1, std::numeric_limits<int32_t>::max()};
            ranked.push_back(Ranked{TextSearchHit{requests[i].target, 0, std::string(), Date()}, k, requests[i].row,
                                    expressionFor[i], everyRow});
            requestOf.push_back(i);
        }
    }
    std::vector<std::string> out(requests.size());
    auto made = withSnippets(std::move(ranked), db);
    for (size_t j = 0; j < made.size(); ++j) out[requestOf[j]] = std::move(made[j].snippet);
    return out;
}

}  // namespace daxel::TextSearch
