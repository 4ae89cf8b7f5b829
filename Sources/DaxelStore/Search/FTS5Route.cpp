#include "DaxelStore/Search/FTS5Route.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <unordered_set>

#include "DaxelStore/Search/RankBound.hpp"

namespace daxel::TextSearch {

std::optional<FilterSQL> filterFor(SearchTargetKind kind, const std::string& alias, const SearchFilters& filters) {
    switch (kind) {
        case SearchTargetKind::source: return FilterSQL::sources(alias, filters);
        case SearchTargetKind::memory: return FilterSQL::memories(alias, filters);
        case SearchTargetKind::node: break;
    }
    return FilterSQL::nodes(alias, filters);
}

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

std::optional<double> wantedthBest(const std::vector<Found>& found, size_t wanted) {
    if (wanted == 0 || found.size() < wanted) return std::nullopt;
    std::vector<double> scores;
    scores.reserve(found.size());
    for (const Found& f : found) scores.push_back(f.score);
    std::nth_element(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(wanted - 1), scores.end(),
                     std::greater<>());
    return scores[wanted - 1];
}

namespace {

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

}  // namespace

std::vector<Found> bestRecords(const KindQuery& k, const FilterSQL& filter, size_t wanted, Database& db,
                               std::vector<Scored> heap, size_t& read, KnownRecords* known,
                               NewestTimes* times) {
    NewestTimes own;
    if (auto kept = keptOfTied(k, filter, wanted, db, heap, times ? *times : own)) {
        std::vector<Found> found = recordsOfBest(k, filter, wanted, db, std::move(*kept), read, known);
        if (found.size() == read) return found;
    }
    return recordsOfBest(k, filter, wanted, db, std::move(heap), read, known);
}

std::vector<Found> bestOfKind(const KindQuery& k, const std::string& match, const FilterSQL& filter, int64_t limit,
                              Database& db, Matched& matched, bool pruned) {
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

}  // namespace daxel::TextSearch
