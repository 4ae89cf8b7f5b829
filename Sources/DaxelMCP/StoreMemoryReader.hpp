#pragma once
// The memory reader over a store object: each read goes unchanged to the store, whether that
// is the memory database's own store object or any store answering the store interfaces.

#include <memory>

#include "DaxelMCP/MemoryReader.hpp"

namespace daxel {

template <class Store>
class StoreMemoryReader final : public MemoryReader {
public:
    explicit StoreMemoryReader(std::shared_ptr<Store> store) : store_(std::move(store)) {}

    std::vector<SourceRecord> activity(const ActivityQuery& query) const override { return store_->activity(query); }
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) const override {
        return store_->sources(ids);
    }
    std::optional<Node> node(const TypedID<Node>& id) const override { return store_->node(id); }
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) const override { return store_->nodes(ids); }
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind) const override {
        return store_->findNodes(name, kind);
    }
    std::vector<Node> nodes(const NodeQuery& query) const override { return store_->nodes(query); }
    std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                            const std::optional<std::set<EdgeKind>>& kinds) const override {
        return store_->edges(nodeID, direction, kinds);
    }
    std::vector<Memory> memories(const MemoryQuery& query) const override { return store_->memories(query); }

private:
    std::shared_ptr<Store> store_;
};

}  // namespace daxel
