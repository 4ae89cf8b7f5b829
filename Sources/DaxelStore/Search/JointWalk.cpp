#include "DaxelStore/Search/JointWalk.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <thread>
#include <utility>

#include "DaxelStore/Search/BM25.hpp"
#include "DaxelStore/Search/FTSQuery.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "DaxelStore/Search/FullTextReader.hpp"

namespace daxel::TextSearch {

namespace {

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
/// rows, which leads. A question of any of its words (an any-terms pass) has no lead: every one
/// of its lists leads, so that each row holding one of them is visited.
struct JointPlan {
    struct Question {
        std::vector<size_t> terms;
        size_t lead = 0;
        bool pruned = false;
        size_t wanted = 0;
        bool any = false;
        /// Of a question of any words (of a query no filter condition narrows), the first pass of
        /// the same query: once that has matched as many rows as the query wants, the query never
        /// asks for this one, which the walk stops ranking. Of a first pass, whether one is so paired.
        std::optional<size_t> firstPass;
        bool paired = false;
    };
    std::vector<std::vector<std::string>> lists;
    std::vector<double> idf;
    std::vector<Question> questions;
    double averageLength = 0;
};

/// The rows each paired first pass (JointPlan::Question) has matched so far, counted by every
/// walker of every shard until they are as many as its query wants (after which no walker writes
/// them, so that a pass of many rows costs the walkers a few counts, not one each).
struct FirstPassRows {
    explicit FirstPassRows(size_t questions) : rows(questions) {
        for (auto& r : rows) r.store(0, std::memory_order_relaxed);
    }
    std::vector<std::atomic<int64_t>> rows;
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
                                 FirstPassRows& firstPassRows, ShardRanges* ranges = nullptr);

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
                                 FirstPassRows& firstPassRows, ShardRanges* ranges) {
    std::vector<JointTerm> lists;
    lists.reserve(plan.lists.size());
    for (size_t l = 0; l < plan.lists.size(); ++l) lists.emplace_back(shard, plan.lists[l], plan.idf[l]);
    // The leading lists, each with the questions it leads: at a row only the questions whose
    // lead is there are looked at.
    std::vector<size_t> leads;
    std::vector<std::vector<size_t>> led;
    std::vector<RunningCut> best;
    std::vector<size_t> anyOf;  // the questions of any of their words
    const auto placeOf = [&](size_t list) {
        const auto place = static_cast<size_t>(std::find(leads.begin(), leads.end(), list) - leads.begin());
        if (place == leads.size()) {
            leads.push_back(list);
            led.emplace_back();
        }
        return place;
    };
    for (size_t i = 0; i < plan.questions.size(); ++i) {
        best.emplace_back(plan.questions[i].wanted);
        if (plan.questions[i].any) anyOf.push_back(i);
        else led[placeOf(plan.questions[i].lead)].push_back(i);
    }
    for (size_t i : anyOf)
        for (size_t t : plan.questions[i].terms) placeOf(t);
    std::vector<size_t> atRow(leads.size());  // the leads at the row, by their place in `leads`
    const auto seqOf = [&](Xapian::docid row) { return committed.seqOf((row - 1) * count + position + 1); };
    // A shard's rows follow its sequence numbers, so the first and last rows matched tell the
    // smallest and largest; the whole index as one interleaves its shards' rows.
    const bool inSeqOrder = count > 1 || committed.shards.size() <= 1;
    std::vector<std::pair<Xapian::docid, Xapian::docid>> firstAndLast(plan.questions.size());
    const double shortest = static_cast<double>(shard.get_doclength_lower_bound() / FullTextIndex::lengthUnits);
    std::vector<Walked> out(plan.questions.size());
    // The first passes this walker knows to have matched as many rows as their queries want.
    std::vector<char> full(plan.questions.size(), 0);
    const auto fullNow = [&](size_t i) {
        if (!full[i] && firstPassRows.rows[i].load(std::memory_order_relaxed) >=
                            static_cast<int64_t>(plan.questions[i].wanted))
            full[i] = 1;
        return full[i] != 0;
    };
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
            // The row matched question `i`, whose lists `holds` are at it: counted, and scored
            // unless it cannot enter the top. The shares of the lists it holds are summed in the
            // question's order, as FTS5 sums them (a word a row lacks adds nothing).
            const auto take = [&](size_t i, Xapian::docid at, const auto& holds) {
                const auto& q = plan.questions[i];
                Matched& m = out[i].matched;
                if (inSeqOrder) {
                    if (m.rows == 0) firstAndLast[i].first = at;
                    firstAndLast[i].second = at;
                } else {
                    const int64_t seq = seqOf(at);
                    m.first = m.rows == 0 ? seq : std::min(m.first, seq);
                    m.last = m.rows == 0 ? seq : std::max(m.last, seq);
                }
                ++m.rows;
                if (q.paired && !fullNow(i)) firstPassRows.rows[i].fetch_add(1, std::memory_order_relaxed);
                if (q.pruned) {
                    double ceiling = 0.0;
                    for (size_t t : q.terms)
                        if (holds(t)) ceiling += lists[t].ceiling(shortest, plan.averageLength);
                    if (ceiling < best[i].value()) return;
                }
                if (length < 0)
                    for (size_t t : q.terms)
                        if (holds(t)) {
                            length = static_cast<double>(lists[t].length() / FullTextIndex::lengthUnits);
                            break;
                        }
                double score = 0.0;
                for (size_t t : q.terms)
                    if (holds(t)) score += lists[t].share(length, plan.averageLength);
                if (!q.pruned || score >= best[i].value()) out[i].rows.push_back(Scored{score, seqOf(at)});
                if (q.pruned) best[i].see(score);
            };
            const auto every = [](size_t) { return true; };
            for (size_t a = 0; a < leadsAtRow; ++a) {
                for (size_t i : led[atRow[a]]) {
                    bool everyTerm = true;
                    for (size_t t : plan.questions[i].terms) {
                        lists[t].skipTo(row);
                        if (lists[t].current() != row) {
                            everyTerm = false;
                            break;
                        }
                    }
                    if (everyTerm) take(i, row, every);
                }
            }
            // Every list of a question of any words leads, so each is at the row or past it.
            const auto atThisRow = [&](size_t t) { return lists[t].current() == row; };
            for (size_t i : anyOf) {
                const auto& q = plan.questions[i];
                if (q.firstPass && fullNow(*q.firstPass)) continue;
                if (std::any_of(q.terms.begin(), q.terms.end(), atThisRow)) take(i, row, atThisRow);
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

/// Beside the first passes planned, the any-terms passes of the same queries (their words, not
/// a prefix, joined by OR), where the walk visits their rows anyway: each of their words leads
/// one of the planned questions or is in few rows (`view.walkedRows` in all). The walk then
/// ranks them at little cost beyond its own, where each alone would walk its words' rows again.
/// A query whose first pass fills its list never asks for it, which the walk learns as it goes
/// where no filter refuses rows; a query under filter conditions is left to its own search.
void planAnyTerms(const KindQuery& k, const std::vector<TextSearchQuery>& queries,
                  const std::vector<std::optional<std::string>>& all, const FullTextView& view,
                  const Xapian::Database& x, FullTextTokenizer& tokenizer, JointPlan& plan,
                  std::map<std::vector<std::string>, size_t>& listOf, std::vector<int64_t>& listRows,
                  std::vector<size_t>& queryOf, std::vector<FilterSQL>& filterOf) {
    std::vector<bool> leads(plan.lists.size());
    for (const auto& q : plan.questions) leads[q.lead] = true;
    const size_t firstPasses = plan.questions.size();
    const auto rows = static_cast<int64_t>(x.get_doccount());
    int64_t added = 0;  // rows of the lists the walk visits for these passes alone
    for (size_t q = 0; q < queries.size(); ++q) {
        if (!all[q] || !queries[q].filters.targetKinds.count(k.kind)) continue;
        const auto any = FTSQuery::anyTerms(queries[q].text);
        if (!any) continue;
        auto filter = filterFor(k.kind, k.alias, queries[q].filters);
        if (!filter || !filter->andClauses().empty()) continue;
        const auto question = indexTerms(*any, x, tokenizer);
        if (!question || !question->any || question->words.empty()) continue;
        int64_t extra = 0;
        for (const auto& word : question->words) {
            const auto it = listOf.find(std::vector<std::string>{word});
            if (it == listOf.end() || !leads[it->second]) extra += static_cast<int64_t>(x.get_termfreq(word));
        }
        if (added + extra > static_cast<int64_t>(view.walkedRows)) continue;
        added += extra;
        JointPlan::Question out;
        out.any = true;
        out.pruned = true;
        out.wanted = static_cast<size_t>(queries[q].limit);
        for (size_t i = 0; i < firstPasses; ++i)
            if (queryOf[i] == q) {
                out.firstPass = i;
                plan.questions[i].paired = true;
            }
        for (const auto& word : question->words) {
            auto [it, isNew] = listOf.try_emplace(std::vector<std::string>{word}, plan.lists.size());
            if (isNew) {
                const auto holding = static_cast<int64_t>(x.get_termfreq(word));
                plan.lists.push_back({word});
                plan.idf.push_back(BM25::inverseFrequency(rows, holding));
                listRows.push_back(holding);
                leads.push_back(true);
            }
            leads[it->second] = true;
            out.terms.push_back(it->second);
        }
        plan.questions.push_back(std::move(out));
        queryOf.push_back(q);
        filterOf.push_back(std::move(*filter));
    }
}

}  // namespace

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
        bool prefix = false;  // of the last question planned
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
            prefix = question->prefix();
            plan.questions.push_back(std::move(out));
            queryOf.push_back(q);
            filterOf.push_back(std::move(*filter));
        }
        // Alone, a query is best searched on its own, but for a prefix of a few words in few rows:
        // the matcher would read the term list of each row it proposes, where the walk reads the
        // words' postings once.
        const bool walkedAlone = plan.questions.size() == 1 && prefix &&
                                 listRows[plan.questions.front().lead] <= static_cast<int64_t>(view.walkedRows);
        if (plan.questions.size() < 2 && !walkedAlone) return;
        const size_t allTermsQuestions = plan.questions.size();
        planAnyTerms(k, queries, all, view, x, tokenizer, plan, listOf, listRows, queryOf, filterOf);

        std::vector<Walked> walked;
        FirstPassRows firstPassRows(plan.questions.size());
        const auto& each = index->each;
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        // With cores to spare, each shard is walked by two threads side by side, the second on a
        // handle of its own; where the reader closes its shards after each search, opening more
        // would cost more than it saves.
        std::vector<Xapian::Database> spare;
        if (!each.empty() && 2 * each.size() <= cores && view.keepOpen && !view.folder.empty())
            spare = FullTextReader::of(db).spares(kindFolder(k, view));
        if (each.size() < 2 && spare.empty()) {
            walked = walkTogether(x, 0, 1, plan, index->committed, firstPassRows);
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
                                          index->committed, firstPassRows, parts[p].ranges);
            };
            eachSideBySide(parts.size(), cores, walkPart);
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
            // An any-terms pass the walk stopped ranking, its query's first pass being full.
            if (const auto first = plan.questions[i].firstPass;
                first && walked[*first].matched.rows >= static_cast<int64_t>(wanted))
                continue;
            std::vector<Found> found = bestRecords(k, filterOf[i], wanted, db, std::move(walked[i].rows), read,
                                                   &batch.recordsOf(k, filterOf[i]), &batch.times[&k]);
            // A row of the top without its record: rows the cut left out may belong in it.
            if (plan.questions[i].pruned && found.size() < read) continue;
            auto& into = i < allTermsQuestions ? batch.ranked : batch.rankedAny;
            into[{queryOf[i], &k}] = {inKindOrder(std::move(found), k, wanted), walked[i].matched};
        }
    } catch (const Xapian::Error&) {
        // Each query meets the error on its own search, which answers from FTS5.
        for (auto* ranked : {&batch.ranked, &batch.rankedAny})
            for (auto it = ranked->begin(); it != ranked->end();)
                it = it->first.second == &k ? ranked->erase(it) : std::next(it);
    }
}

}  // namespace daxel::TextSearch
