#pragma once
// A kind's best records through the Xapian index beside the store, where it holds exactly what
// the read's snapshot holds and the question is of words it can answer as FTS5 would: the same
// rows, scored exactly as FTS5 scores them, in the same order. Only units that include Xapian's
// headers include this one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <xapian.h>

#include "DaxelStore/Search/FTS5Route.hpp"
#include "DaxelStore/Search/FullTextShards.hpp"
#include "DaxelStore/Search/FullTextTokenizer.hpp"

namespace daxel::TextSearch {

/// How many times, in this process, a kind was ranked from the index.
extern std::atomic<int64_t> rankedFromIndex;

/// The all-terms expression `match` as the Xapian index of the kind is best searched (as the
/// FTS5 route's `forIndex` makes it), where the index holds what the read's snapshot holds: its
/// words are FTS5's, but for those too long to hold, which it marks.
std::string forIndex(const std::string& match, const Xapian::Database& index);

/// The question's words as the Xapian index holds them: each quoted term of an all-terms
/// expression (or of an any-terms one, its terms joined by OR) as FTS5's tokenizer makes it;
/// when the last one is a prefix, the indexed words it stands for.
struct IndexTerms {
    std::vector<std::string> words;       ///< in the question's order, the last one the prefix if any
    std::vector<std::string> expansions;  ///< the indexed words that begin with the prefix
    bool any = false;                     ///< rows holding any of the words, not all of them
    bool prefix() const { return !expansions.empty(); }
};

/// The question as the index can answer it exactly as FTS5 would, or none: a term FTS5 reads
/// as a phrase of several tokens, two of the question's words that fold into one, a prefix
/// that stands for too many words, or one among terms joined by OR. No words: no row can match.
std::optional<IndexTerms> indexTerms(const std::string& match, const Xapian::Database& index,
                                     FullTextTokenizer& tokenizer);

/// Runs `part` for each of `parts` parts, the first on this thread and the others beside it on
/// threads of their own, up to `threads` at once in all, and returns once every one has ended;
/// rethrows the first error one threw. Each shard of an index is a database of its own, which
/// one thread at a time may read.
void eachSideBySide(size_t parts, size_t threads, const std::function<void(size_t)>& part);

/// How many of the index's `rows` rows hold any of `words`, as FTS5 counts a prefix's rows for
/// its idf: from the words' own row counts where they tell, else in one walk of their rows up to
/// half of them (a count of half or more stands for any larger one, since FTS5's idf is the same
/// for all). None where the walk cannot tell.
std::optional<int64_t> rowsHoldingAny(const Xapian::Database& index, const std::vector<std::string>& words,
                                      int64_t rows);

/// The Xapian index of one kind as the read's snapshot holds it, or none when the two differ:
/// the index is behind (the snapshot lists a change of the kind the index has not committed)
/// or ahead (it committed a change made after the snapshot began).
struct KindIndex {
    Xapian::Database db;
    FullTextShards::Committed committed;
    /// The shards of `db` each on its own, in its order, where a folder holds them.
    std::vector<Xapian::Database> each;
};
/// The folder of the kind's shards in the view's folder.
std::filesystem::path kindFolder(const KindQuery& k, const FullTextView& view);
std::optional<KindIndex> indexOfKind(const KindQuery& k, const FullTextView& view, Database& db);

/// What the searches of one read share: each kind's index as the read's snapshot holds it,
/// opened once; the first passes ranked together (rankTogether), by query and kind, and the
/// any-terms passes ranked beside them, for the queries that come to need them; the records and
/// times read so far.
struct Batch {
    using Rankings = std::map<std::pair<size_t, const KindQuery*>, std::pair<std::vector<Found>, Matched>>;
    std::map<const KindQuery*, std::optional<KindIndex>> indexes;
    Rankings ranked;
    Rankings rankedAny;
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
/// question of whole words, all of them asked, whose rarest is in at most `view.walkedRows` rows:
/// every row holding them scored once (scoredRows), pruned as bestOfKind prunes, records read by bestRecords.
/// Otherwise the index proposes rows best first by its bm25, each is scored again exactly as
/// FTS5 scores it (its terms in the question's order, from the same statistics), and rows are
/// taken, with their records read in batches, until `limit` have passed the filters and no row
/// left can reach the limit-th best score. None when the index cannot answer the question, or
/// when the filters refuse so many rows that FTS5 does better.
std::optional<std::vector<Found>> bestOfKindFromIndex(const KindQuery& k, const std::string& match,
                                                      const FilterSQL& filter, int64_t limit, const FullTextView& view,
                                                      Database& db, Matched& matched, Batch* batch = nullptr);

}  // namespace daxel::TextSearch
