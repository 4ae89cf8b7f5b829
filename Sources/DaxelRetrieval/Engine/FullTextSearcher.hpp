#pragma once
// The full-text signal: one store search per text of the plan, all in one read where the store
// searches texts together (else all at once), merged into one ordered list that favours targets
// matching rare keywords and every strong keyword, with one snippet per target (read afterwards for
// the targets kept, where the texts were searched together) and the keywords whose term searches
// found it.

#include <cstdint>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "DaxelRetrieval/Engine/RetrievalStore.hpp"
#include "DaxelRetrieval/Query/FullTextQueryPlan.hpp"

namespace daxel {

struct FullTextCandidates {
    std::vector<SearchTarget> ordered;  ///< every target found, each once, best first
    std::unordered_map<SearchTarget, std::string> snippets;
    /// Targets whose snippet is read only when asked for (`readSnippets`), where a store that
    /// searches the texts together found them: the hit each one's snippet is made for (its first,
    /// in plan order). They have no entry in `snippets`.
    std::unordered_map<SearchTarget, TextSnippetRequest> unreadSnippets;
    /// For targets found by a term search: the plan keyword indexes that found them.
    std::unordered_map<SearchTarget, std::set<int64_t>> matchedKeywords;
};

struct FullTextSearcher {
    std::shared_ptr<RetrievalIndexReads> store;
    int64_t limit = 0;  ///< hits asked per text and filter set; also the scale of keyword weighting

    /// Fails with the first error of any search, after the other searches have stopped.
    FullTextCandidates search(const FullTextQueryPlan& plan, const SearchFilters& filters,
                              std::stop_token token) const;

    /// The snippets of those of `targets` that `candidates` left unread, in one read of the
    /// store: the ones a caller keeps of the many found. Targets whose snippet came with the search
    /// (in `snippets`) are not in the result.
    static std::unordered_map<SearchTarget, std::string> readSnippets(RetrievalIndexReads& store,
                                                                      const FullTextCandidates& candidates,
                                                                      const std::vector<SearchTarget>& targets,
                                                                      std::stop_token token);

private:
    /// One store query a filter set of `filters`, each with its limit.
    std::vector<TextSearchQuery> queriesFor(const std::string& text, const SearchFilters& filters) const;
    /// The hits of one text's queries: with several filter sets, merged by score.
    static std::vector<TextSearchHit> joined(std::vector<std::vector<TextSearchHit>> perSet);
    std::vector<TextSearchHit> runSearch(const std::string& text, const SearchFilters& filters,
                                         std::stop_token token) const;
};

}  // namespace daxel
