#pragma once
// The full-text signal: one store search per text of the plan, all in one read where the store
// searches texts together (else all at once), merged into one ordered list that favours targets
// matching rare keywords and every strong keyword, with one snippet per target and the keywords
// whose term searches found it.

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
    /// For targets found by a term search: the plan keyword indexes that found them.
    std::unordered_map<SearchTarget, std::set<int64_t>> matchedKeywords;
};

struct FullTextSearcher {
    std::shared_ptr<RetrievalIndexReads> store;
    int64_t limit = 0;  ///< hits asked per text and filter set; also the scale of keyword weighting

    /// Fails with the first error of any search, after the other searches have stopped.
    FullTextCandidates search(const FullTextQueryPlan& plan, const SearchFilters& filters,
                              std::stop_token token) const;

private:
    /// One store query a filter set of `filters`, each with its limit.
    std::vector<TextSearchQuery> queriesFor(const std::string& text, const SearchFilters& filters) const;
    /// The hits of one text's queries: with several filter sets, merged by score.
    static std::vector<TextSearchHit> joined(std::vector<std::vector<TextSearchHit>> perSet);
    std::vector<TextSearchHit> runSearch(const std::string& text, const SearchFilters& filters,
                                         std::stop_token token) const;
};

}  // namespace daxel
