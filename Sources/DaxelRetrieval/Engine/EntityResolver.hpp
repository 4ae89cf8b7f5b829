#pragma once
// The entity phrases of a question turned into graph nodes: exact names first, then single-word
// prefixes, spending at most a fixed number of store lookups; and the names a question
// requires that neither an entity nor a candidate accounts for.

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "DaxelRetrieval/Engine/Candidate.hpp"
#include "DaxelRetrieval/Engine/RetrievalStore.hpp"
#include "DaxelRetrieval/Query/QueryAnalyzer.hpp"

namespace daxel {

struct ResolvedEntity {
    Node node;
    std::string phrase;  ///< the entity phrase that found it

    bool operator==(const ResolvedEntity&) const = default;
};
DAXEL_HASHABLE(ResolvedEntity, node, phrase)

struct EntityResolver {
    std::shared_ptr<RetrievalGraphReads> store;
    int64_t maxLookups = 0;  ///< store lookups of one call, both phases together

    /// The entities in order of acceptance. Store errors pass unchanged; a stop is noticed
    /// before every lookup and throws CancellationError.
    std::vector<ResolvedEntity> resolve(const AnalyzedQuery& analysis, std::stop_token token) const;
};

/// The required names of the question, in order, that no resolved entity covers and whose words
/// no candidate's text holds.
std::vector<std::string> unmatchedNames(const AnalyzedQuery& analysis, const std::vector<ResolvedEntity>& entities,
                                        const std::vector<Candidate>& candidates);

}  // namespace daxel
