#pragma once
// Retrieval's reads served by the memory database: evidence records, activity, memory
// statements, graph nodes and neighbourhoods, full-text hits and vector neighbours.

#include <memory>

#include "DaxelRetrieval/Engine/RetrievalStore.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

class SQLiteRetrievalStore final : public RetrievalStore {
public:
    explicit SQLiteRetrievalStore(std::shared_ptr<SQLiteMemoryStore> store) : store_(std::move(store)) {}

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
    std::shared_ptr<SQLiteMemoryStore> store_;
};

}  // namespace daxel
