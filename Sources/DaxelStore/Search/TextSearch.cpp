// The route chooser: each kind of a search is ranked from the batch's joint walk where it ran,
// else from the Xapian index where it holds the read's snapshot and can answer the question,
// else through FTS5; the kinds' hits are then ranked together and their snippets made.

#include "DaxelStore/Search/TextSearch.hpp"

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "DaxelStore/Search/FTS5Route.hpp"
#include "DaxelStore/Search/FTSQuery.hpp"
#include "DaxelStore/Search/FullTextReader.hpp"
#include "DaxelStore/Search/IndexRoute.hpp"
#include "DaxelStore/Search/JointWalk.hpp"
#include "DaxelStore/Search/KindRanking.hpp"
#include "DaxelStore/Search/TextSnippets.hpp"

namespace daxel::TextSearch {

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

/// One pass without snippets. Ranking needs only the scores; a snippet tokenises its row's
/// text again, so snippets are made at the end, for the hits the search keeps.
/// With `perIndex` (the all-terms pass), each index searches the expression as `forIndex` gives
/// it; the any-terms pass searches its expression as it is. Either takes the ranking of a kind
/// the batch's joint walk made for it. `expressions` keeps the expressions the hits point to. In a read of
/// several queries, `batch` holds what they share and `query` is this one's place among them.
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
        if (batch) {
            auto& together = perIndex ? batch->ranked : batch->rankedAny;
            if (auto it = together.find({queryIndex, &k}); it != together.end()) {
                best = std::move(it->second.first);
                matched = it->second.second;
                together.erase(it);
                ++rankedFromIndex;
            }
        }
        if (!best) best = bestOfKindFromIndex(k, expression, *filter, limit, view, db, matched, batch);
        if (!best) best = bestOfKind(k, expression, *filter, limit, db, matched);
        for (Found& f : *best) {
            if (f.unreadableTime) std::rethrow_exception(f.unreadableTime);
            ranked.push_back(Ranked{TextSearchHit{SearchTarget::make(k.kind, std::move(f.id)), f.score, std::string(),
                                                  *f.timestamp},
                                    &k, f.ftsRow, &expression, matched});
        }
    }
    acrossKinds(ranked, limit);
    return ranked;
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

/// The hits of one search before their snippets (Passes). `all` is its all-terms expression; in
/// a read of several, as `rank` says.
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
    fillUp(out, rank(*any, false, query, query.limit, db, expressions, view, batch, queryIndex), query.limit);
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
    // whether the last word begins a longer one; a last word that begins a few words is ranked
    // by a walk of their postings.
    Batch batch;
    const std::vector<TextSearchQuery> queries{query};
    const std::vector<std::optional<std::string>> all{allTermsOf(query)};
    for (const KindQuery& k : kindQueries())
        if (k.kind != SearchTargetKind::node) rankTogether(k, queries, all, view, db, batch);
    return withSnippets(rankedHits(query, all.front(), db, view, expressions, &batch).ranked, db);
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

}  // namespace daxel::TextSearch
