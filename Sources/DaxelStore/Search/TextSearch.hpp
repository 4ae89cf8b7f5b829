#pragma once
// Ranked full-text search over evidence, memories and graph nodes: bm25 scores, highlighted
// snippets, all terms first and any term to fill up.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Search/RowSnippet.hpp"

namespace daxel {
class FullTextIndex;
}

namespace daxel::TextSearch {

/// Where a search finds the Xapian index of sources and memories: the folder beside a store
/// file, or the writer's own index of an in-memory store (read only on the writer's turn,
/// which an in-memory store's reads share). Neither: every kind is searched through FTS5.
struct FullTextView {
    std::filesystem::path folder;
    const FullTextIndex* inMemory = nullptr;
    /// The rows of one of the folder's shards; 0 for the index's own number.
    int64_t shardRows = 0;
    /// A question whose rarest word is in at most this many rows is ranked by scoring each of
    /// its rows, whatever their ties. Beyond it Xapian's matcher proposes rows best first,
    /// which costs less when their scores differ (its bounds pass over rows that cannot enter
    /// the top), though every row tied at the cut costs it a page.
    uint32_t walkedRows = 32768;
    /// Whether the reader connection keeps the folder's shards open from one search to the
    /// next: only where the index's keeper drops them each time it replaces shards. Otherwise
    /// they are closed after each search, so that no removed file stays open in an idle reader.
    bool keepOpen = false;
    /// Told when the shards of a kind failed a search with an error that is no replacement
    /// under it (a damaged shard): searches of this process stop asking them until they change
    /// or `trustAgain`.
    std::function<void(SearchTargetKind)> searchFailed{};
};

/// After a check found the shards of `kind` sound: searches ask them again.
void trustAgain(const FullTextView& view, SearchTargetKind kind);

/// One searched kind, in four statements. `scoreSQL` scores the index rows the expression
/// matches whose score ceiling reaches the cut (RankBound), from the index alone. `recordsSQL` + the extra conditions reads the record of each
/// index row in a JSON array of rows (the record's identifier and time), leaving out those the
/// conditions refuse. `snippetSQL` makes the snippets of the index rows
/// in a JSON array, scanning the expression's rows once between two bounds. `nextTermSQL` looks
/// up the index's terms.
struct KindQuery {
    SearchTargetKind kind;
    std::string alias;
    std::string scoreSQL;
    std::string recordsSQL;
    std::string snippetSQL;
    /// The index's first term at or after the one bound value.
    std::string nextTermSQL;
    /// Equal scores and times fall back to the newest index row (sources and memories, whose
    /// index row is their record's sequence number), or to the smaller identifier (nodes).
    bool newestRowFirst;
    /// The indexed columns of the index rows in a JSON array, after the index row, for the
    /// snippets to be made from the rows' text (RowSnippet) as `snippetSQL` would make them;
    /// empty where `snippetSQL` makes them.
    std::string contentSQL;
    RowSnippet::Form snippetForm;
    /// Every record's index row and time, newest first, from an index of the times, past the
    /// bound number of them (empty where the kind has none): which of many rows tied in score a
    /// top keeps is found without reading their records.
    std::string timeOrderSQL{};
    /// The kind's largest index row (with `timeOrderSQL`): about how many records a walk of
    /// their times may have to pass.
    std::string lastRowSQL{};

    std::string recordsStatement(const std::string& extra) const { return recordsSQL + extra; }
};

/// Source, memory and node, in the order they are searched.
const std::array<KindQuery, 3>& kindQueries();

/// Conjunction hits in rank order, then (when they are fewer than the limit) disjunction-only
/// hits in their own rank order. Sources and memories are ranked from the Xapian index in
/// `view` when it holds exactly what the read's snapshot holds and the question is of single
/// words (the last one may be a prefix of up to some thousands of words); otherwise, and always for
/// nodes and for the disjunction, through FTS5. Either way the same rows, scores and order.
std::vector<TextSearchHit> search(const TextSearchQuery& query, Database& db, const FullTextView& view = {});

/// Several searches in one read, each giving the hits `search` gives it, without their snippets
/// (which `snippets` makes for the hits a caller keeps). The queries share the read's snapshot,
/// the opened index and the tokenizer, and the first passes that the index answers are ranked
/// together in one walk of their words' postings (with the any-terms passes whose words that walk
/// visits anyway), so that the texts of one question, which share many words, cost about what the
/// costliest of them costs alone.
std::vector<TextSearchHits> searchAll(const std::vector<TextSearchQuery>& queries, Database& db,
                                      const FullTextView& view = {});

/// The snippets of hits `searchAll` found, in the order asked, each as `search` makes it for its
/// text and pass; empty where none is made or the hit's row no longer holds its target.
std::vector<std::string> snippets(const std::vector<TextSnippetRequest>& requests, Database& db);

/// How many times, in this process, a kind was ranked from the Xapian index (for the tests and
/// benchmarks that must know which way a question went).
int64_t kindsRankedFromIndex() noexcept;

}  // namespace daxel::TextSearch
