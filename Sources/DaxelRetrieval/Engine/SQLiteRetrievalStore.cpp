#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

void SQLiteRetrievalStore::requireEmpty(const char* table, const char* what) {
    const bool holdsRows = store_->read([&](Database& db) {
        return db.fetchInt64(std::string("SELECT EXISTS (SELECT 1 FROM ") + table + ")").value_or(0) != 0;
    });
    if (holdsRows) throw DaxelError::storage(std::string(what) + " cannot be read from this database yet.");
}

std::vector<SourceRecord> SQLiteRetrievalStore::sources(const std::vector<TypedID<SourceRecord>>& ids,
                                                        std::stop_token token) {
    checkCancellation(token);
    return store_->sources(ids);
}

std::vector<SourceRecord> SQLiteRetrievalStore::activity(const ActivityQuery& query, std::stop_token token) {
    checkCancellation(token);
    return store_->activity(query);
}

std::vector<Memory> SQLiteRetrievalStore::memories(const std::vector<TypedID<Memory>>&, std::stop_token token) {
    checkCancellation(token);
    requireEmpty("memories", "Memory statements");
    return {};
}

std::vector<Memory> SQLiteRetrievalStore::memories(const MemoryQuery&, std::stop_token token) {
    checkCancellation(token);
    requireEmpty("memories", "Memory statements");
    return {};
}

std::vector<Node> SQLiteRetrievalStore::findNodes(const std::string&, const std::optional<NodeKind>&,
                                                  std::stop_token token) {
    checkCancellation(token);
    requireEmpty("nodes", "Graph nodes");
    return {};
}

std::vector<Node> SQLiteRetrievalStore::nodes(const NodeQuery&, std::stop_token token) {
    checkCancellation(token);
    requireEmpty("nodes", "Graph nodes");
    return {};
}

std::vector<Node> SQLiteRetrievalStore::nodes(const std::vector<TypedID<Node>>&, std::stop_token token) {
    checkCancellation(token);
    requireEmpty("nodes", "Graph nodes");
    return {};
}

GraphNeighborhood SQLiteRetrievalStore::neighborhood(const std::vector<TypedID<Node>>&, int64_t, int64_t,
                                                     const std::optional<std::set<EdgeKind>>&, std::stop_token token) {
    checkCancellation(token);
    requireEmpty("nodes", "Graph nodes");
    return {};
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
