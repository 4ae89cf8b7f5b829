#pragma once
// The semantic signal: the question's text embedded, and the nearest stored vectors of the same
// model under the retrieval's filters, most similar first.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Protocols/EmbeddingProvider.hpp"
#include "DaxelRetrieval/Engine/RetrievalStore.hpp"

namespace daxel {

struct VectorCandidates {
    std::vector<SearchTarget> ordered;  ///< each once, most similar first
    std::unordered_map<SearchTarget, float> similarity;
};

struct VectorSearcher {
    std::shared_ptr<RetrievalIndexReads> store;
    std::shared_ptr<EmbeddingProvider> embedder;
    int64_t limit = 0;               ///< hits asked per filter set
    float minimumSimilarity = 0;     ///< the floor handed to the store

    /// None when no usable query vector could be made; empty when the search found nothing or
    /// had nothing to search. Embedding and store failures are passed on.
    std::optional<VectorCandidates> search(const std::string& text, const SearchFilters& filters,
                                           std::stop_token token) const;
};

}  // namespace daxel
