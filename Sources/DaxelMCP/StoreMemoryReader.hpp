#pragma once
// Memory readers over a store. StoreMemoryReader forwards each read unchanged to the store
// interfaces of evidence, the graph and memories. DatabaseMemoryReader forwards them to the
// memory database's store object.

#include <memory>

#include "DaxelCore/Protocols/GraphStore.hpp"
#include "DaxelCore/Protocols/MemoryRecordStore.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"
#include "DaxelMCP/MemoryReader.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

class StoreMemoryReader final : public MemoryReader {
public:
    /// One store object seen through its three interfaces.
    template <class Store>
    explicit StoreMemoryReader(std::shared_ptr<Store> store)
        : sources_(store), graph_(store), memories_(std::move(store)) {}

    std::vector<SourceRecord> activity(const ActivityQuery& query) const override;
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) const override;
    std::optional<Node> node(const TypedID<Node>& id) const override;
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) const override;
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind) const override;
    std::vector<Node> nodes(const NodeQuery& query) const override;
    std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                            const std::optional<std::set<EdgeKind>>& kinds) const override;
    std::vector<Memory> memories(const MemoryQuery& query) const override;

private:
    std::shared_ptr<SourceRecordStore> sources_;
    std::shared_ptr<GraphStore> graph_;
    std::shared_ptr<MemoryRecordStore> memories_;
};

class DatabaseMemoryReader final : public MemoryReader {
public:
    explicit DatabaseMemoryReader(std::shared_ptr<SQLiteMemoryStore> store) : store_(std::move(store)) {}

    std::vector<SourceRecord> activity(const ActivityQuery& query) const override;
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) const override;
    std::optional<Node> node(const TypedID<Node>& id) const override;
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) const override;
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind) const override;
    std::vector<Node> nodes(const NodeQuery& query) const override;
    std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                            const std::optional<std::set<EdgeKind>>& kinds) const override;
    std::vector<Memory> memories(const MemoryQuery& query) const override;

private:
    std::shared_ptr<SQLiteMemoryStore> store_;
};

}  // namespace daxel
