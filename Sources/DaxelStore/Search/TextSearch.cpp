#include "DaxelStore/Search/TextSearch.hpp"

#include <algorithm>
#include <set>

#include "DaxelStore/Search/FTSQuery.hpp"
#include "DaxelStore/Search/FilterSQL.hpp"

namespace daxel::TextSearch {

const std::array<KindQuery, 3>& kindQueries() {
    // Equal scores within one kind fall back to the newest row, so a limit cuts the same way
    // every time.
    static const std::array<KindQuery, 3> queries = {
        KindQuery{SearchTargetKind::source,
                  "SELECT s.id AS target_id, s.captured_at AS ts,\n"
                  "       -bm25(source_records_fts, 1.0, 2.0, 0.5, 0.5) AS score,\n"
                  "       source_records_fts.rowid AS fts_row\n"
                  "FROM source_records_fts JOIN source_records s ON s.seq = source_records_fts.rowid\n"
                  "WHERE source_records_fts MATCH ?",
                  "\nORDER BY score DESC, ts DESC, s.seq DESC LIMIT ?", "s",
                  "SELECT snippet(source_records_fts, -1, '«', '»', '…', 16) FROM source_records_fts\n"
                  "WHERE source_records_fts MATCH ? AND rowid = ?",
                  "SELECT -bm25(source_records_fts, 1.0, 2.0, 0.5, 0.5) AS score FROM source_records_fts\n"
                  "WHERE source_records_fts MATCH ? ORDER BY score DESC LIMIT 1 OFFSET ?",
                  "-bm25(source_records_fts, 1.0, 2.0, 0.5, 0.5)"},
        KindQuery{SearchTargetKind::memory,
                  "SELECT m.id AS target_id, COALESCE(m.occurred_at, m.created_at) AS ts,\n"
                  "       -bm25(memories_fts) AS score,\n"
                  "       memories_fts.rowid AS fts_row\n"
                  "FROM memories_fts JOIN memories m ON m.seq = memories_fts.rowid\n"
                  "WHERE memories_fts MATCH ?",
                  "\nORDER BY score DESC, ts DESC, m.seq DESC LIMIT ?", "m",
                  "SELECT snippet(memories_fts, 0, '«', '»', '…', 24) FROM memories_fts\n"
                  "WHERE memories_fts MATCH ? AND rowid = ?",
                  "SELECT -bm25(memories_fts) AS score FROM memories_fts\n"
                  "WHERE memories_fts MATCH ? ORDER BY score DESC LIMIT 1 OFFSET ?",
                  "-bm25(memories_fts)"},
        KindQuery{SearchTargetKind::node,
                  "SELECT n.id AS target_id, n.updated_at AS ts,\n"
                  "       -bm25(nodes_fts, 0.0, 3.0, 2.0, 1.0) AS score,\n"
                  "       nodes_fts.rowid AS fts_row\n"
                  "FROM nodes_fts JOIN nodes n ON n.id = nodes_fts.node_id\n"
                  "WHERE nodes_fts MATCH ?",
                  "\nORDER BY score DESC, ts DESC, n.id LIMIT ?", "n",
                  "SELECT snippet(nodes_fts, -1, '«', '»', '…', 16) FROM nodes_fts\n"
                  "WHERE nodes_fts MATCH ? AND rowid = ?", "", ""},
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

/// A hit before its snippet: the kind and index row it came from and the pass's expression.
struct Ranked {
    TextSearchHit hit;
    const KindQuery* kind;
    int64_t ftsRow;
    const std::string* match;
};

/// One pass without snippets. Ranking needs only the scores; a snippet tokenises its row's
/// text again, so snippets are made at the end, for the hits the search keeps.
std::vector<Ranked> rank(const std::string& match, const TextSearchQuery& query, int64_t limit, Database& db) {
    std::vector<Ranked> ranked;
    for (const KindQuery& k : kindQueries()) {
        if (!query.filters.targetKinds.count(k.kind)) continue;
        auto filter = filterFor(k.kind, k.alias, query.filters);
        if (!filter) continue;
        StatementArguments args;
        args.reserve(filter->arguments.size() + 3);
        args.emplace_back(match);
        args.insert(args.end(), filter->arguments.begin(), filter->arguments.end());
        std::string extra = filter->andClauses();
        // A common word matches thousands of rows; scoring them needs only the index, joining
        // each to its record does not. Rows below the limit-th best score cannot be kept, so
        // they are left out before the join (ties at the cut stay, for the order to settle).
        if (!k.cutoffSQL.empty() && filter->clauses.empty())
            db.forEachRow(k.cutoffSQL, {match, limit - 1}, [&](const Row& row) {
                extra += " AND " + k.scoreSQL + " >= ?";
                args.emplace_back(row.real(0));
            });
        args.emplace_back(limit);
        db.forEachRow(k.statement(extra), args, [&](const Row& row) {
            ranked.push_back(Ranked{TextSearchHit{SearchTarget::make(k.kind, row.text("target_id")), row.real("score"),
                                                  std::string(), row.date("ts")},
                                    &k, row.int64("fts_row"), &match});
        });
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.hit.score != b.hit.score) return a.hit.score > b.hit.score;
        return a.hit.timestamp > b.hit.timestamp;
    });
    if (ranked.size() > static_cast<size_t>(limit)) ranked.resize(static_cast<size_t>(limit));
    return ranked;
}

std::vector<TextSearchHit> withSnippets(std::vector<Ranked> ranked, Database& db) {
    std::vector<TextSearchHit> hits;
    hits.reserve(ranked.size());
    for (Ranked& r : ranked) {
        r.hit.snippet = db.fetchText(r.kind->snippetSQL, {*r.match, r.ftsRow}).value_or("");
        hits.push_back(std::move(r.hit));
    }
    return hits;
}

}  // namespace

std::vector<TextSearchHit> search(const TextSearchQuery& query, Database& db) {
    if (query.limit < 1) return {};
    auto all = FTSQuery::allTerms(query.text, true);
    if (!all) return {};
    auto hits = rank(*all, query, query.limit, db);
    if (hits.size() >= static_cast<size_t>(query.limit)) return withSnippets(std::move(hits), db);
    auto any = FTSQuery::anyTerms(query.text);
    if (!any) return withSnippets(std::move(hits), db);
    std::set<SearchTarget> seen;
    for (const auto& h : hits) seen.insert(h.hit.target);
    const size_t wanted = static_cast<size_t>(query.limit);
    for (auto& h : rank(*any, query, query.limit, db)) {
        if (hits.size() >= wanted) break;
        if (!seen.count(h.hit.target)) hits.push_back(std::move(h));
    }
    return withSnippets(std::move(hits), db);
}

}  // namespace daxel::TextSearch
