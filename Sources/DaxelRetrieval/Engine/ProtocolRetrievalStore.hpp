#pragma once
// Retrieval's reads served by the memory store's service interfaces (evidence records, memory
// statements, the graph and the search index). A stop is noticed before every call; a call
// already running finishes.

#include <memory>

#include "DaxelCore/Protocols/GraphStore.hpp"
#include "DaxelCore/Protocols/MemoryRecordStore.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Protocols/SearchIndexStore.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"
#include "DaxelRetrieval/Engine/RetrievalStore.hpp"

namespace daxel {

class ProtocolRetrievalStore final : public RetrievalStore {
public:
    ProtocolRetrievalStore(std::shared_ptr<SourceRecordStore> sources, std::shared_ptr<MemoryRecordStore> memories,
                           std::shared_ptr<GraphStore> graph, std::shared_ptr<SearchIndexStore> index);
    /// The four parts of one memory store.
    explicit ProtocolRetrievalStore(const std::shared_ptr<MemoryStore>& store);

    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids, std::stop_token token) override;
    std::vector<SourceRecord> activity(const ActivityQuery& query, std::stop_token token) override;
    std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids, std::stop_token token) override;
    std::vector<Memory> memories(const MemoryQuery& query, std::stop_token token) override;
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind,
                                std::stop_token token) override;
    std::vector<Node> nodes(const NodeQuery& query, std::stop_token token) override;
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids, std::stop_token token) override;
    GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& seeds, int64_t maxDepth, int64_t maxNodes,
                                   const std::optional<std::set<EdgeKind>>& edgeKinds, std::stop_token token) override;
    std::vector<TextSearchHit> searchText(const TextSearchQuery& query, std::stop_token token) override;
    std::vector<VectorHit> nearestNeighbors(const VectorQuery& query, std::stop_token token) override;

private:
    std::shared_ptr<SourceRecordStore> sources_;
    std::shared_ptr<MemoryRecordStore> memories_;
    std::shared_ptr<GraphStore> graph_;
    std::shared_ptr<SearchIndexStore> index_;
};

}  // namespace daxel
