#pragma once
// The search index: full-text search, embeddings and nearest-neighbour search.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/SearchFilters.hpp"
#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelCore/Models/Memory/VectorSearch.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class SearchIndexStore {
public:
    virtual ~SearchIndexStore() = default;

    virtual std::vector<TextSearchHit> searchText(const TextSearchQuery& query) = 0;
    virtual void upsertEmbeddings(const std::vector<EmbeddingRecord>& records) = 0;
    virtual std::vector<VectorHit> nearestNeighbors(const VectorQuery& query) = 0;
    /// Items of those kinds without a current embedding of that model, at most `limit`.
    virtual std::vector<EmbeddingWorkItem> itemsNeedingEmbedding(const std::string& modelID,
                                                                 const std::set<SearchTargetKind>& kinds,
                                                                 int64_t limit) = 0;
    /// Removes every embedding of that model.
    virtual void deleteEmbeddings(const std::string& modelID) = 0;
};

}  // namespace daxel
