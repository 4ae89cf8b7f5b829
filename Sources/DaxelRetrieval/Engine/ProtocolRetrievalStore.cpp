#include "DaxelRetrieval/Engine/ProtocolRetrievalStore.hpp"

#include "DaxelCore/Support/Cancellation.hpp"

namespace daxel {

ProtocolRetrievalStore::ProtocolRetrievalStore(std::shared_ptr<SourceRecordStore> sources,
                                               std::shared_ptr<MemoryRecordStore> memories,
                                               std::shared_ptr<GraphStore> graph,
                                               std::shared_ptr<SearchIndexStore> index)
    : sources_(std::move(sources)), memories_(std::move(memories)), graph_(std::move(graph)), index_(std::move(index)) {}

ProtocolRetrievalStore::ProtocolRetrievalStore(const std::shared_ptr<MemoryStore>& store)
    : ProtocolRetrievalStore(store, store, store, store) {}

std::vector<SourceRecord> ProtocolRetrievalStore::sources(const std::vector<TypedID<SourceRecord>>& ids,
                                                          std::stop_token token) {
    checkCancellation(token);
    return sources_->sources(ids);
}

std::vector<SourceRecord> ProtocolRetrievalStore::activity(const ActivityQuery& query, std::stop_token token) {
    checkCancellation(token);
    return sources_->activity(query);
}

std::vector<Memory> ProtocolRetrievalStore::memories(const std::vector<TypedID<Memory>>& ids, std::stop_token token) {
    checkCancellation(token);
    return memories_->memories(ids);
}

std::vector<Memory> ProtocolRetrievalStore::memories(const MemoryQuery& query, std::stop_token token) {
    checkCancellation(token);
    return memories_->memories(query);
}

std::vector<Node> ProtocolRetrievalStore::findNodes(const std::string& name, const std::optional<NodeKind>& kind,
                                                    std::stop_token token) {
    checkCancellation(token);
    return graph_->findNodes(name, kind);
}

std::vector<Node> ProtocolRetrievalStore::nodes(const NodeQuery& query, std::stop_token token) {
    checkCancellation(token);
    return graph_->nodes(query);
}

std::vector<Node> ProtocolRetrievalStore::nodes(const std::vector<TypedID<Node>>& ids, std::stop_token token) {
    checkCancellation(token);
    return graph_->nodes(ids);
}

GraphNeighborhood ProtocolRetrievalStore::neighborhood(const std::vector<TypedID<Node>>& seeds, int64_t maxDepth,
                                                       int64_t maxNodes,
                                                       const std::optional<std::set<EdgeKind>>& edgeKinds,
                                                       std::stop_token token) {
    checkCancellation(token);
    return graph_->neighborhood(seeds, maxDepth, maxNodes, edgeKinds);
}

std::vector<TextSearchHit> ProtocolRetrievalStore::searchText(const TextSearchQuery& query, std::stop_token token) {
    checkCancellation(token);
    return index_->searchText(query);
}

std::vector<VectorHit> ProtocolRetrievalStore::nearestNeighbors(const VectorQuery& query, std::stop_token token) {
    checkCancellation(token);
    return index_->nearestNeighbors(query);
}

}  // namespace daxel
