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
                  "       snippet(source_records_fts, -1, '«', '»', '…', 16) AS snippet\n"
                  "FROM source_records_fts JOIN source_records s ON s.seq = source_records_fts.rowid\n"
                  "WHERE source_records_fts MATCH ?",
                  "\nORDER BY score DESC, ts DESC, s.seq DESC LIMIT ?", "s"},
        KindQuery{SearchTargetKind::memory,
                  "SELECT m.id AS target_id, COALESCE(m.occurred_at, m.created_at) AS ts,\n"
                  "       -bm25(memories_fts) AS score,\n"
                  "       snippet(memories_fts, 0, '«', '»', '…', 24) AS snippet\n"
                  "FROM memories_fts JOIN memories m ON m.seq = memories_fts.rowid\n"
                  "WHERE memories_fts MATCH ?",
                  "\nORDER BY score DESC, ts DESC, m.seq DESC LIMIT ?", "m"},
        KindQuery{SearchTargetKind::node,
                  "SELECT n.id AS target_id, n.updated_at AS ts,\n"
                  "       -bm25(nodes_fts, 0.0, 3.0, 2.0, 1.0) AS score,\n"
                  "       snippet(nodes_fts, -1, '«', '»', '…', 16) AS snippet\n"
                  "FROM nodes_fts JOIN nodes n ON n.id = nodes_fts.node_id\n"
                  "WHERE nodes_fts MATCH ?",
                  "\nORDER BY score DESC, ts DESC, n.id LIMIT ?", "n"},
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
}  // namespace

std::vector<TextSearchHit> run(const std::string& match, const TextSearchQuery& query, int64_t limit, Database& db) {
    std::vector<TextSearchHit> hits;
    for (const KindQuery& k : kindQueries()) {
        if (!query.filters.targetKinds.count(k.kind)) continue;
        auto filter = filterFor(k.kind, k.alias, query.filters);
        if (!filter) continue;
        StatementArguments args;
        args.reserve(filter->arguments.size() + 2);
        args.emplace_back(match);
        args.insert(args.end(), filter->arguments.begin(), filter->arguments.end());
        args.emplace_back(limit);
        db.forEachRow(k.statement(filter->andClauses()), args, [&](const Row& row) {
            hits.push_back(TextSearchHit{SearchTarget::make(k.kind, row.text("target_id")), row.real("score"),
                                         row.optionalText("snippet").value_or(""), row.date("ts")});
        });
    }
    std::stable_sort(hits.begin(), hits.end(), [](const TextSearchHit& a, const TextSearchHit& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.timestamp > b.timestamp;
    });
    if (hits.size() > static_cast<size_t>(limit)) hits.resize(static_cast<size_t>(limit));
    return hits;
}

std::vector<TextSearchHit> search(const TextSearchQuery& query, Database& db) {
    if (query.limit < 1) return {};
    auto all = FTSQuery::allTerms(query.text, true);
    if (!all) return {};
    auto hits = run(*all, query, query.limit, db);
    if (hits.size() >= static_cast<size_t>(query.limit)) return hits;
    auto any = FTSQuery::anyTerms(query.text);
    if (!any) return hits;
    std::set<SearchTarget> seen;
    for (const auto& h : hits) seen.insert(h.target);
    const size_t wanted = static_cast<size_t>(query.limit);
    for (auto& h : run(*any, query, query.limit, db)) {
        if (hits.size() >= wanted) break;
        if (!seen.count(h.target)) hits.push_back(std::move(h));
    }
    return hits;
}

}  // namespace daxel::TextSearch
