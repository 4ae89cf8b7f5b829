#pragma once
// Retrieval's reads served by one store object: each read notices a stop first, then goes
// unchanged to the store (a call already running finishes). The store is either the memory
// database's own store object or any store answering the memory store interfaces.

#include <memory>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelRetrieval/Engine/RetrievalStore.hpp"

namespace daxel {

template <class Store>
class StoreRetrievalStore final : public RetrievalStore {
public:
    explicit StoreRetrievalStore(std::shared_ptr<Store> store) : store_(std::move(store)) {}

    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids, std::stop_token token) override {
        checkCancellation(token);
        return store_->sources(ids);
    }
    std::vector<SourceRecord> activity(const ActivityQuery& query, std::stop_token token) override {
        checkCancellation(token);
        return store_->activity(query);
    }
    std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids, std::stop_token token) override {
        checkCancellation(token);
        return store_->memories(ids);
    }
    std::vector<Memory> memories(const MemoryQuery& query, std::stop_token token) override {
        checkCancellation(token);
        return store_->memories(query);
    }
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind,
                                std::stop_token token) override {
        checkCancellation(token);
        return store_->findNodes(name, kind);
    }
    std::vector<Node> nodes(const NodeQuery& query, std::stop_token token) override {
        checkCancellation(token);
        return store_->nodes(query);
    }
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids, std::stop_token token) override {
        checkCancellation(token);
        return store_->nodes(ids);
    }
    GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& seeds, int64_t maxDepth, int64_t maxNodes,
                                   const std::optional<std::set<EdgeKind>>& edgeKinds, std::stop_token token) override {
        checkCancellation(token);
        return store_->neighborhood(seeds, maxDepth, maxNodes, edgeKinds);
    }
    std::vector<TextSearchHit> searchText(const TextSearchQuery& query, std::stop_token token) override {
        checkCancellation(token);
        return store_->searchText(query);
    }
    std::optional<std::vector<TextSearchHits>> searchTexts(const std::vector<TextSearchQuery>& queries,
                                                           std::stop_token token) override {
        if constexpr (requires(Store& s) { s.searchTexts(queries); }) {
            checkCancellation(token);
            return store_->searchTexts(queries);
        } else {
            return std::nullopt;
        }
    }
    std::vector<std::string> textSnippets(const std::vector<TextSnippetRequest>& requests,
                                          std::stop_token token) override {
        if constexpr (requires(Store& s) { s.textSnippets(requests); }) {
            checkCancellation(token);
            return store_->textSnippets(requests);
        } else {
            return std::vector<std::string>(requests.size());
        }
    }
    std::vector<VectorHit> nearestNeighbors(const VectorQuery& query, std::stop_token token) override {
        checkCancellation(token);
        return store_->nearestNeighbors(query);
    }

private:
    std::shared_ptr<Store> store_;
};

}  // namespace daxel
