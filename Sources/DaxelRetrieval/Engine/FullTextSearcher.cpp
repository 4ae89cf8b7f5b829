#include "DaxelRetrieval/Engine/FullTextSearcher.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "DaxelCore/Support/Task.hpp"
#include "DaxelRetrieval/Engine/SearchFilterNarrowing.hpp"

namespace daxel {

std::vector<TextSearchQuery> FullTextSearcher::queriesFor(const std::string& text, const SearchFilters& filters) const {
    std::vector<TextSearchQuery> queries;
    const int64_t widened = hasEvidenceScopedConstraints(filters) ? limit * 2 : limit;
    for (const SearchFilters& set : storeSearchPlan(filters)) {
        const int64_t setLimit = set.targetKinds.contains(SearchTargetKind::source) ? limit : widened;
        queries.push_back(TextSearchQuery{text, set, setLimit});
    }
    return queries;
}

std::vector<TextSearchHit> FullTextSearcher::joined(std::vector<std::vector<TextSearchHit>> perSet) {
    std::vector<TextSearchHit> hits;
    for (auto& found : perSet)
        hits.insert(hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    if (perSet.size() > 1)
        std::stable_sort(hits.begin(), hits.end(),
                         [](const TextSearchHit& a, const TextSearchHit& b) { return a.score > b.score; });
    return hits;
}

std::vector<TextSearchHit> FullTextSearcher::runSearch(const std::string& text, const SearchFilters& filters,
                                                       std::stop_token token) const {
    std::vector<std::vector<TextSearchHit>> perSet;
    for (const TextSearchQuery& query : queriesFor(text, filters)) perSet.push_back(store->searchText(query, token));
    return joined(std::move(perSet));
}

FullTextCandidates FullTextSearcher::search(const FullTextQueryPlan& plan, const SearchFilters& filters,
                                            std::stop_token token) const {
    if (plan.isEmpty() || filters.targetKinds.empty()) return {};

    // Each child hands back its slots (the keyword index of a term text, none for the combined
    // text) and its hits; the pairs are merged in the order the children finished. A text the
    // plan holds more than once (a variant equal to another keyword's term) is searched once,
    // for all of its slots.
    using Slot = std::optional<int64_t>;
    std::mutex mutex;
    std::vector<std::pair<Slot, std::vector<TextSearchHit>>> finished;
    std::unordered_map<SearchTarget, TextSnippetRequest> unread;
    {
        TaskGroup group(token);
        struct Text {
            const std::string* text;
            std::vector<Slot> slots;
        };
        const auto deliver = [&finished](const Text& text, std::vector<TextSearchHit> hits) {
            for (std::size_t i = 0; i + 1 < text.slots.size(); ++i) finished.emplace_back(text.slots[i], hits);
            finished.emplace_back(text.slots.back(), std::move(hits));
        };
        const auto run = [&](const Text& text, std::stop_token t) {
            auto hits = runSearch(*text.text, filters, t);
            std::lock_guard lock(mutex);
            deliver(text, std::move(hits));
        };
        // One text runs on this thread, beside the others, rather than on a thread of its own
        // while this one waits: the combined text, or without one the first term.
        std::vector<Text> texts;
        const auto add = [&texts](Slot slot, const std::string& text) {
            for (Text& t : texts)
                if (*t.text == text) return t.slots.push_back(slot);
            texts.push_back(Text{&text, {slot}});
        };
        if (plan.combined) add(std::nullopt, *plan.combined);
        for (const FullTextQueryPlan::Term& term : plan.terms) add(term.keywordIndex, term.text);
        // A store that searches them together does so in one read, in plan order (the combined
        // text first, whose snippets are the ones kept), and makes no snippets: a target's is
        // read later from its first hit, if it is kept.
        std::vector<TextSearchQuery> queries;
        std::vector<std::size_t> setsOf;
        for (const Text& text : texts) {
            auto forText = queriesFor(*text.text, filters);
            setsOf.push_back(forText.size());
            queries.insert(queries.end(), forText.begin(), forText.end());
        }
        if (auto together = store->searchTexts(queries, token)) {
            std::size_t at = 0;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                std::vector<std::vector<TextSearchHit>> perSet;
                for (std::size_t q = at; q < at + setsOf[i]; ++q) {
                    TextSearchHits& found = (*together)[q];
                    for (std::size_t p = 0; p < found.hits.size(); ++p)
                        unread.try_emplace(found.hits[p].target,
                                           TextSnippetRequest{found.hits[p].target, found.rows.at(p), queries[q].text,
                                                              static_cast<int64_t>(p) < found.allTermsHits});
                    perSet.push_back(std::move(found.hits));
                }
                at += setsOf[i];
                deliver(texts[i], joined(std::move(perSet)));
            }
            texts.clear();
        }
        for (std::size_t i = 1; i < texts.size(); ++i)
            group.add([&run, &text = texts[i]](std::stop_token t) { run(text, t); });
        std::exception_ptr ownError;
        if (!texts.empty()) {
            try {
                run(texts.front(), group.token());
            } catch (...) {
                ownError = std::current_exception();
                if (!group.isCancelled()) {
                    // This error came first: the other searches stop, and what they throw then
                    // does not replace it.
                    group.cancelAll();
                    try {
                        group.wait();
                    } catch (...) {
                    }
                    std::rethrow_exception(ownError);
                }
            }
        }
        group.wait();  // another search's error, which may be what stopped this thread's one
        if (ownError) std::rethrow_exception(ownError);
    }

    FullTextCandidates out;
    std::unordered_map<SearchTarget, std::size_t> bestRank;
    std::unordered_map<int64_t, std::unordered_set<SearchTarget>> foundByKeyword;  // distinct targets per keyword
    for (auto& [slot, hits] : finished) {
        for (std::size_t p = 0; p < hits.size(); ++p) {
            const TextSearchHit& hit = hits[p];
            auto [rank, isNew] = bestRank.try_emplace(hit.target, p);
            if (!isNew) rank->second = std::min(rank->second, p);
            if (isNew) {
                out.snippets[hit.target] = hit.snippet;
            } else if (!slot && !hit.snippet.empty()) {
                out.snippets[hit.target] = hit.snippet;  // the combined search's snippet wins
            }
            if (slot) {
                foundByKeyword[*slot].insert(hit.target);
                out.matchedKeywords[hit.target].insert(*slot);
            }
        }
    }

    for (const auto& [target, request] : unread) out.snippets.erase(target);
    out.unreadSnippets = std::move(unread);

    double strongWeight = 0;
    std::vector<int64_t> strong;
    for (std::size_t k = 0; k < plan.keywords.size(); ++k)
        if (plan.keywords[k].weight >= 1.0) {
            strong.push_back(static_cast<int64_t>(k));
            strongWeight += plan.keywords[k].weight;
        }
    const auto L = static_cast<double>(limit);
    std::unordered_map<SearchTarget, double> score;
    for (const auto& [target, keywords] : out.matchedKeywords) {
        double s = 0;
        for (int64_t k : keywords) {
            const auto df = static_cast<double>(foundByKeyword[k].size());
            s += plan.keywords[static_cast<std::size_t>(k)].weight * std::log(L / df + 1);
        }
        if (strong.size() >= 2 &&
            std::all_of(strong.begin(), strong.end(), [&found = keywords](int64_t k) { return found.contains(k); }))
            s += 0.5 * strongWeight;
        score[target] = s;
    }

    out.ordered.reserve(bestRank.size());
    for (const auto& [target, rank] : bestRank) out.ordered.push_back(target);
    const auto scoreOf = [&](const SearchTarget& t) {
        const auto it = score.find(t);
        return it == score.end() ? 0.0 : it->second;
    };
    std::sort(out.ordered.begin(), out.ordered.end(), [&](const SearchTarget& a, const SearchTarget& b) {
        const double sa = scoreOf(a), sb = scoreOf(b);
        if (sa != sb) return sa > sb;
        const std::size_t ra = bestRank.at(a), rb = bestRank.at(b);
        if (ra != rb) return ra < rb;
        if (a.rawID() != b.rawID()) return a.rawID() < b.rawID();
        return a.kind() < b.kind();  // two kinds under one identifier: any fixed order
    });
    return out;
}

std::unordered_map<SearchTarget, std::string> FullTextSearcher::readSnippets(RetrievalIndexReads& store,
                                                                            const FullTextCandidates& candidates,
                                                                            const std::vector<SearchTarget>& targets,
                                                                            std::stop_token token) {
    std::vector<TextSnippetRequest> requests;
    for (const SearchTarget& target : targets)
        if (const auto it = candidates.unreadSnippets.find(target); it != candidates.unreadSnippets.end())
            requests.push_back(it->second);
    std::unordered_map<SearchTarget, std::string> out;
    if (requests.empty()) return out;
    std::vector<std::string> made = store.textSnippets(requests, token);
    for (std::size_t i = 0; i < requests.size() && i < made.size(); ++i)
        out.insert_or_assign(requests[i].target, std::move(made[i]));
    return out;
}

}  // namespace daxel
