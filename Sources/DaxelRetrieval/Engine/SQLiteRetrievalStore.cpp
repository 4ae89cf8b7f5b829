#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"

#include "DaxelCore/Support/Cancellation.hpp"

namespace daxel {

std::vector<SourceRecord> SQLiteRetrievalStore::sources(const std::vector<TypedID<SourceRecord>>& ids,
                                                        std::stop_token token) {
    checkCancellation(token);
    return store_->sources(ids);
}

std::vector<SourceRecord> SQLiteRetrievalStore::activity(const ActivityQuery& query, std::stop_token token) {
    checkCancellation(token);
    return store_->activity(query);
}

std::vector<Memory> SQLiteRetrievalStore::memories(const std::vector<TypedID<Memory>>& ids, std::stop_token token) {
    checkCancellation(token);
    return store_->memories(ids);
}

std::vector<Memory> SQLiteRetrievalStore::memories(const MemoryQuery& query, std::stop_token token) {
    checkCancellation(token);
    return store_->memories(query);
}

std::vector<Node> SQLiteRetrievalStore::findNodes(const std::string& name, const std::optional<NodeKind>& kind,
                                                  std::stop_token token) {
    checkCancellation(token);
    return store_->findNodes(name, kind);
}

std::vector<Node> SQLiteRetrievalStore::nodes(const NodeQuery& query, std::stop_token token) {
    checkCancellation(token);
    return store_->nodes(query);
}

std::vector<Node> SQLiteRetrievalStore::nodes(const std::vector<TypedID<Node>>& ids, std::stop_token token) {
    checkCancellation(token);
    return store_->nodes(ids);
}

GraphNeighborhood SQLiteRetrievalStore::neighborhood(const std::vector<TypedID<Node>>& seeds, int64_t maxDepth,
                                                     int64_t maxNodes, const std::optional<std::set<EdgeKind>>& edgeKinds,
                                                     std::stop_token token) {
    checkCancellation(token);
    return store_->neighborhood(seeds, maxDepth, maxNodes, edgeKinds);
}

std::vector<TextSearchHit> SQLiteRetrievalStore::searchText(const TextSearchQuery& query, std::stop_token token) {
    checkCancellation(token);
    return store_->searchText(query);
}

std::vector<VectorHit> SQLiteRetrievalStore::nearestNeighbors(const VectorQuery& query, std::stop_token token) {
    checkCancellation(token);
    return store_->nearestNeighbors(query);
}

}  // namespace daxel
