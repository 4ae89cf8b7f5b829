#include "DaxelStore/Search/IndexRoute.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <thread>
#include <unordered_map>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelStore/Search/BM25.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "DaxelStore/Search/FullTextReader.hpp"
#include "DaxelStore/Search/StoreBM25.hpp"

namespace daxel::TextSearch {

std::atomic<int64_t> rankedFromIndex{0};

int64_t kindsRankedFromIndex() noexcept { return rankedFromIndex.load(); }

std::string forIndex(const std::string& match, const Xapian::Database& index) {
    const auto term = lastPrefixTerm(match);
    if (!term) return match;
    if (FullTextIndex::longWordMayBegin(index, *term)) return match;
    for (auto word = index.allterms_begin(*term); word != index.allterms_end(*term); ++word)
        if (*word != *term) return match;
    return match.substr(0, match.size() - 1);
}

namespace {

/// Past this many words for one prefix, FTS5 answers: Xapian walks one posting list a word, and
/// past a few hundred it gains little on FTS5.
constexpr size_t maxPrefixExpansions = 512;

/// The first `characters` characters of `word` (whole UTF-8 sequences), or all of it.
std::string_view leadingCharacters(std::string_view word, size_t characters) {
    size_t counted = 0;
    for (size_t at = 0; at < word.size(); ++at) {
        if ((static_cast<unsigned char>(word[at]) & 0xC0) == 0x80) continue;
        if (counted == characters) return word.substr(0, at);
        ++counted;
    }
    return word;
}

/// Whether every term of `index` that begins with `head` also begins with `longer`, found
/// among at most `maxPrefixExpansions` of them (more: not known, false).
bool everyTermBeginning(const Xapian::Database& index, const std::string& head, const std::string& longer) {
    size_t seen = 0;
    for (auto term = index.allterms_begin(head); term != index.allterms_end(head); ++term)
        if (++seen > maxPrefixExpansions || !(*term).starts_with(longer)) return false;
    return true;
}

}  // namespace

std::optional<IndexTerms> indexTerms(const std::string& match, const Xapian::Database& index,
                                     FullTextTokenizer& tokenizer) {
    IndexTerms out;
    size_t at = 0;
    bool prefix = false;
    // Terms joined by spaces (all of them) or all by OR (any of them), never the two mixed.
    constexpr std::string_view orJoin = " OR ";
    size_t joins = 0, ors = 0;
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
        if (std::string_view(match).substr(at).starts_with(orJoin)) {
            at += orJoin.size();
            ++joins;
            ++ors;
        } else if (at < match.size() && match[at] == ' ') {
            ++at;
            ++joins;
        }
    }
    if (out.words.empty() || (ors > 0 && (ors != joins || prefix))) return std::nullopt;
    out.any = ors > 0;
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
        // A longer prefix is searched as the prefix term of its first characters where that
        // term stands for the same words: every word the term's characters begin (and every
        // word too long to hold, by its mark) begins with the prefix too. A longer keyword then
        // costs one posting list, as a shorter one does, instead of the union of its words'.
        if (characters > FullTextIndex::longestPrefix) {
            const std::string head(leadingCharacters(stem, FullTextIndex::longestPrefix));
            const std::string mark(1, FullTextIndex::longWordMark);
            if (everyTermBeginning(index, head, stem) && everyTermBeginning(index, mark + head, mark + stem)) {
                stem = FullTextIndex::prefixTerm(head);
                return out;
            }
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

namespace {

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

}  // namespace

void eachSideBySide(size_t parts, size_t threads, const std::function<void(size_t)>& part) {
    if (threads < 2 || parts < 2) {
        for (size_t p = 0; p < parts; ++p) part(p);
        return;
    }
    TaskGroup group(std::min(parts, threads));
    for (size_t p = 1; p < parts; ++p) group.add([&, p](std::stop_token) { part(p); });
    std::exception_ptr own;
    try {
        part(0);
    } catch (...) {
        own = std::current_exception();
    }
    group.wait();
    if (own) std::rethrow_exception(own);
}

std::optional<int64_t> rowsHoldingAny(const Xapian::Database& index, const std::vector<std::string>& words,
                                      int64_t rows) {
    if (auto told = rowsHoldingAnyByStatistics(index, words, rows)) return told;
    Xapian::Enquire count(index);
    count.set_query(Xapian::Query(Xapian::Query::OP_OR, words.begin(), words.end()));
    count.set_weighting_scheme(Xapian::BoolWeight());
    return rowsCounted(count.get_mset(0, 0, halfOf(rows)), rows);
}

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

namespace {

/// A row of a prefix's postings: its words' frequencies summed.
struct PrefixPosting {
    Xapian::docid row;
    Xapian::termcount wdf;
};

/// The postings of the rows holding any of `words` in `x`, in row order, each row's frequency
/// the sum of its words' as FTS5 counts a prefix in it: one forward walk of every word's
/// postings, merged, reading each posting once. A row is named as `rowOf` names it.
template <typename RowOf>
void mergeWordPostings(const Xapian::Database& x, const std::vector<std::string>& words, RowOf rowOf,
                       std::vector<PrefixPosting>& out) {
    struct Walk {
        Xapian::PostingIterator at, end;
    };
    std::vector<Walk> walks;
    size_t postings = 0;
    for (const auto& word : words) {
        Walk walk{x.postlist_begin(word), x.postlist_end(word)};
        if (walk.at == walk.end) continue;
        postings += x.get_termfreq(word);
        walks.push_back(std::move(walk));
    }
    // The walks by their next row, the smallest first.
    const auto later = [&](size_t a, size_t b) { return *walks[a].at > *walks[b].at; };
    std::vector<size_t> heap(walks.size());
    for (size_t i = 0; i < heap.size(); ++i) heap[i] = i;
    std::make_heap(heap.begin(), heap.end(), later);
    out.reserve(std::min<size_t>(postings, x.get_doccount()));
    Xapian::docid last = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        Walk& walk = walks[heap.back()];
        const Xapian::docid row = *walk.at;
        if (row == last && !out.empty()) {
            out.back().wdf += walk.at.get_wdf();
        } else {
            out.push_back(PrefixPosting{rowOf(row), walk.at.get_wdf()});
            last = row;
        }
        if (++walk.at == walk.end) heap.pop_back();
        else std::push_heap(heap.begin(), heap.end(), later);
    }
}

/// The postings of the rows holding any of `words` (the indexed words a prefix begins) in the
/// index `x`, in row order (mergeWordPostings). Where `each` holds its shards, each shard's are
/// merged on its own (with `sideBySide`, each on a thread of its own), and the shards' then
/// merged by row: the index as one would ask every shard for each posting of each word.
std::vector<PrefixPosting> prefixPostings(const Xapian::Database& x, const std::vector<std::string>& words,
                                          const std::vector<Xapian::Database>& each, bool sideBySide) {
    std::vector<PrefixPosting> out;
    if (each.size() < 2) {
        mergeWordPostings(x, words, [](Xapian::docid row) { return row; }, out);
        return out;
    }
    const auto count = static_cast<Xapian::docid>(each.size());
    std::vector<std::vector<PrefixPosting>> ofShard(each.size());
    const auto mergeShard = [&](size_t shard) {
        // The index as one interleaves its shards' rows.
        const auto position = static_cast<Xapian::docid>(shard);
        mergeWordPostings(each[shard], words, [&](Xapian::docid row) { return (row - 1) * count + position + 1; },
                          ofShard[shard]);
    };
    const size_t threads = sideBySide ? std::min<size_t>(each.size(), std::max(1u, std::thread::hardware_concurrency())) : 1;
    eachSideBySide(each.size(), threads, mergeShard);
    size_t total = 0;
    for (const auto& rows : ofShard) total += rows.size();
    out.reserve(total);
    // The shards' rows by their next row, the smallest first.
    std::vector<size_t> next(each.size(), 0), heap;
    const auto later = [&](size_t a, size_t b) { return ofShard[a][next[a]].row > ofShard[b][next[b]].row; };
    for (size_t shard = 0; shard < each.size(); ++shard)
        if (!ofShard[shard].empty()) heap.push_back(shard);
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const size_t shard = heap.back();
        out.push_back(ofShard[shard][next[shard]]);
        if (++next[shard] == ofShard[shard].size()) heap.pop_back();
        else std::push_heap(heap.begin(), heap.end(), later);
    }
    return out;
}

/// One term's postings in a walk, or a prefix's merged ones.
class TermCursor {
public:
    TermCursor(const Xapian::Database& x, const std::string& term) : at_(x.postlist_begin(term)), end_(x.postlist_end(term)) {}
    explicit TermCursor(const std::vector<PrefixPosting>& merged) : merged_(&merged) {}

    bool atEnd() const { return merged_ ? next_ >= merged_->size() : at_ == end_; }
    Xapian::docid row() const { return merged_ ? (*merged_)[next_].row : *at_; }
    Xapian::termcount wdf() const { return merged_ ? (*merged_)[next_].wdf : at_.get_wdf(); }
    /// The row's length, of a word's postings (a prefix's merged ones do not hold it).
    Xapian::termcount length() const { return at_.get_doclength(); }
    bool merged() const { return merged_ != nullptr; }
    void advance() {
        if (merged_) ++next_;
        else ++at_;
    }
    /// To the first row at or after `row`.
    void skipTo(Xapian::docid row) {
        if (!merged_) {
            at_.skip_to(row);
            return;
        }
        // Galloping from where it stands: the rows asked for come in order.
        size_t step = 1, low = next_, high = next_;
        while (high < merged_->size() && (*merged_)[high].row < row) {
            low = high + 1;
            high += step;
            step *= 2;
        }
        high = std::min(high, merged_->size());
        next_ = static_cast<size_t>(
            std::lower_bound(merged_->begin() + static_cast<std::ptrdiff_t>(low),
                             merged_->begin() + static_cast<std::ptrdiff_t>(high), row,
                             [](const PrefixPosting& p, Xapian::docid r) { return p.row < r; }) -
            merged_->begin());
    }

private:
    Xapian::PostingIterator at_, end_;
    const std::vector<PrefixPosting>* merged_ = nullptr;
    size_t next_ = 0;
};

/// Every row of the index that holds all of `terms` (and, with `prefix`, one of the prefix's
/// words: its merged postings, last), scored exactly as FTS5 scores it (its terms in the
/// question's order, from the same statistics), in one forward walk of each term's postings:
/// the rarest term leads and the others skip to its rows, so no posting is read twice. With
/// `cut`, a row scoring below the best ones seen so far is left out: it cannot enter the top.
/// Such a row is mostly known from its frequencies alone: its score with the index's shortest
/// length, summed in the same order, is at least its own, so when that falls below the best its
/// length is never read (most rows of a prefix in many rows hold it once or twice).
/// `matched` counts every row found, and its smallest and largest.
std::vector<Scored> scoredRows(const Xapian::Database& x, const std::vector<std::string>& terms,
                               const std::vector<PrefixPosting>* prefix, const std::vector<double>& idf,
                               double averageLength, const FullTextShards::Committed& committed, RunningCut* cut,
                               Matched& matched) {
    std::vector<TermCursor> postings;
    std::vector<size_t> rowsWith;
    for (const auto& term : terms) {
        postings.emplace_back(x, term);
        rowsWith.push_back(x.get_termfreq(term));
    }
    if (prefix) {
        postings.emplace_back(*prefix);
        rowsWith.push_back(prefix->size());
    }
    std::vector<size_t> rarestFirst(postings.size());
    for (size_t i = 0; i < rarestFirst.size(); ++i) rarestFirst[i] = i;
    std::stable_sort(rarestFirst.begin(), rarestFirst.end(), [&](size_t a, size_t b) { return rowsWith[a] < rowsWith[b]; });
    matched = Matched{};
    std::vector<Scored> out;
    const double shortest = static_cast<double>(x.get_doclength_lower_bound() / FullTextIndex::lengthUnits);
    // A word's postings, at each row matched, know its length; a prefix alone asks the index.
    const auto word = std::find_if(postings.begin(), postings.end(), [](const TermCursor& c) { return !c.merged(); });
    const size_t lead = rarestFirst.front();
    if (postings[lead].atEnd()) return out;
    Xapian::docid target = postings[lead].row();
    for (;;) {
        bool everyTerm = true;
        for (size_t i : rarestFirst) {
            postings[i].skipTo(target);
            if (postings[i].atEnd()) return out;
            if (postings[i].row() != target) {
                target = postings[i].row();
                everyTerm = false;
                break;
            }
        }
        if (!everyTerm) continue;
        const auto scoreWith = [&](double length) {
            double score = 0.0;
            for (size_t i = 0; i < postings.size(); ++i)
                score += BM25::termScore(idf[i], static_cast<double>(postings[i].wdf()) / FullTextIndex::frequencyUnits,
                                         length, averageLength);
            return score;
        };
        const int64_t seq = committed.seqOf(target);
        matched.first = matched.rows == 0 ? seq : std::min(matched.first, seq);
        matched.last = matched.rows == 0 ? seq : std::max(matched.last, seq);
        ++matched.rows;
        if (!cut || scoreWith(shortest) >= cut->value()) {
            const Xapian::termcount units = word != postings.end() ? word->length() : x.get_doclength(target);
            const double score = scoreWith(static_cast<double>(units / FullTextIndex::lengthUnits));
            if (!cut || score >= cut->value()) out.push_back(Scored{score, seq});
            if (cut) cut->see(score);
        }
        postings[lead].advance();
        if (postings[lead].atEnd()) return out;
        target = postings[lead].row();
    }
}

}  // namespace

std::optional<std::vector<Found>> bestOfKindFromIndex(const KindQuery& k, const std::string& match,
                                                      const FilterSQL& filter, int64_t limit, const FullTextView& view,
                                                      Database& db, Matched& matched, Batch* batch) {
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
        // A prefix that stands for several words (its first characters begin others too) is
        // walked as one merged posting list of its words: what it reads is the postings of the
        // rows it matches, fewer than those of its first characters' prefix term. Where it is in
        // many rows, Xapian's own walk reads fewer, the best first, as for a word in many rows:
        // a prefix alone whose idf needs no count (one of its words is in half the rows or more,
        // and FTS5's idf is the same for any count from half up), and one beside words when the
        // walk would lead with many rows.
        std::vector<PrefixPosting> prefixRows;
        bool walkPrefix = false;
        if (question->prefix()) {
            Xapian::doccount postings = 0, most = 0;
            for (const auto& word : question->expansions) {
                postings += x.get_termfreq(word);
                most = std::max(most, x.get_termfreq(word));
            }
            const bool common = 2 * static_cast<int64_t>(most) >= rows;
            Xapian::doccount lead = postings;
            for (size_t i = 0; i < words; ++i) lead = std::min(lead, x.get_termfreq((*terms)[i]));
            walkPrefix = words == 0 ? !common || postings <= view.walkedRows : lead <= view.walkedRows;
            if (walkPrefix) {
                // Many postings are read on as many threads as there are shards, few on this one.
                prefixRows = prefixPostings(x, question->expansions, index->each, postings > view.walkedRows);
                idf.push_back(BM25::inverseFrequency(rows, static_cast<int64_t>(prefixRows.size())));
            } else {
                const auto holding = common ? std::optional<int64_t>(most) : rowsHoldingAny(x, question->expansions, rows);
                if (!holding) return std::nullopt;
                idf.push_back(BM25::inverseFrequency(rows, *holding));
            }
        }
        if (!question->any && (!question->prefix() || walkPrefix)) {
            Xapian::doccount rarest = std::numeric_limits<Xapian::doccount>::max();
            for (size_t i = 0; i < words; ++i) rarest = std::min(rarest, x.get_termfreq((*terms)[i]));
            // The merged postings are read whole already: they are walked whatever their rows.
            if (question->prefix()) rarest = 0;
            for (bool pruned = filter.andClauses().empty(); rarest <= view.walkedRows; pruned = false) {
                RunningCut best(wanted);
                const std::vector<std::string> wordsOnly(terms->begin(), terms->begin() + static_cast<std::ptrdiff_t>(words));
                std::vector<Scored> scored =
                    scoredRows(x, wordsOnly, question->prefix() ? &prefixRows : nullptr, idf, averageLength,
                               index->committed, pruned ? &best : nullptr, matched);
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
        if (question->prefix())
            conjuncts.emplace_back(Xapian::Query::OP_SYNONYM, question->expansions.begin(), question->expansions.end());

        std::vector<double> frequency(terms->size());

        // Rows of equal weight come in row order, so that the pages of one question follow on.
        Xapian::Enquire enquire(x);
        enquire.set_query(Xapian::Query(question->any ? Xapian::Query::OP_OR : Xapian::Query::OP_AND, conjuncts.begin(),
                                        conjuncts.end()));
        enquire.set_weighting_scheme(
            StoreBM25(FullTextIndex::lengthUnits, FullTextIndex::frequencyUnits,
                      question->prefix() ? std::optional<double>(idf.back()) : std::nullopt));

        const size_t budget = std::max<size_t>(64 * wanted, 4096);  // rows read before FTS5 is asked instead
        std::vector<Found> found;
        std::optional<double> cut;
        size_t offset = 0, page = std::max<size_t>(2 * wanted, 32);
        int64_t lastRow = 0;
        for (;;) {
            const Xapian::MSet mset =
                enquire.get_mset(static_cast<Xapian::doccount>(offset), static_cast<Xapian::doccount>(page));
            if (offset == 0) matched.rows = static_cast<int64_t>(mset.get_matches_estimated());
            if (mset.empty()) break;
            std::unordered_map<int64_t, double> scoreOf;
            std::vector<int64_t> taken;
            double lowest = 0;
            // Every term (or, of any terms, at least one) in every row of the page: their
            // frequencies and the rows' lengths from one forward walk of each term's postings over
            // the page's rows in order, which reads less than each row's term list (prefix terms
            // make those long). A term a row lacks counts 0 in it.
            std::unordered_map<Xapian::docid, std::pair<Xapian::termcount, std::vector<Xapian::termcount>>> postedOf;
            std::vector<Xapian::docid> inOrder;
            for (auto it = mset.begin(); it != mset.end(); ++it) inOrder.push_back(*it);
            std::sort(inOrder.begin(), inOrder.end());
            for (size_t i = 0; i < words; ++i) {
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
            for (auto it = mset.begin(); it != mset.end(); ++it) {
                const Xapian::docid docid = *it;
                lowest = it.get_weight();
                const auto posted = postedOf.find(docid);
                const double length = static_cast<double>(
                    (posted != postedOf.end() ? posted->second.first : x.get_doclength(docid)) / FullTextIndex::lengthUnits);
                // The row's frequencies, then summed in the question's order as FTS5 sums them.
                for (size_t i = 0; i < words; ++i)
                    frequency[i] = static_cast<double>(posted->second.second[i]) / FullTextIndex::frequencyUnits;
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

}  // namespace daxel::TextSearch
