#include "DaxelMCP/StoreMemoryReader.hpp"

namespace daxel {

std::vector<SourceRecord> StoreMemoryReader::activity(const ActivityQuery& query) const {
    return sources_->activity(query);
}
std::vector<SourceRecord> StoreMemoryReader::sources(const std::vector<TypedID<SourceRecord>>& ids) const {
    return sources_->sources(ids);
}
std::optional<Node> StoreMemoryReader::node(const TypedID<Node>& id) const { return graph_->node(id); }
std::vector<Node> StoreMemoryReader::nodes(const std::vector<TypedID<Node>>& ids) const { return graph_->nodes(ids); }
std::vector<Node> StoreMemoryReader::findNodes(const std::string& name, const std::optional<NodeKind>& kind) const {
    return graph_->findNodes(name, kind);
}
std::vector<Node> StoreMemoryReader::nodes(const NodeQuery& query) const { return graph_->nodes(query); }
std::vector<Edge> StoreMemoryReader::edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                                           const std::optional<std::set<EdgeKind>>& kinds) const {
    return graph_->edges(nodeID, direction, kinds);
}
std::vector<Memory> StoreMemoryReader::memories(const MemoryQuery& query) const { return memories_->memories(query); }

std::vector<SourceRecord> DatabaseMemoryReader::activity(const ActivityQuery& query) const {
    return store_->activity(query);
}
std::vector<SourceRecord> DatabaseMemoryReader::sources(const std::vector<TypedID<SourceRecord>>& ids) const {
    return store_->sources(ids);
}
std::optional<Node> DatabaseMemoryReader::node(const TypedID<Node>& id) const { return store_->node(id); }
std::vector<Node> DatabaseMemoryReader::nodes(const std::vector<TypedID<Node>>& ids) const { return store_->nodes(ids); }
std::vector<Node> DatabaseMemoryReader::findNodes(const std::string& name, const std::optional<NodeKind>& kind) const {
    return store_->findNodes(name, kind);
}
std::vector<Node> DatabaseMemoryReader::nodes(const NodeQuery& query) const { return store_->nodes(query); }
std::vector<Edge> DatabaseMemoryReader::edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                                              const std::optional<std::set<EdgeKind>>& kinds) const {
    return store_->edges(nodeID, direction, kinds);
}
std::vector<Memory> DatabaseMemoryReader::memories(const MemoryQuery& query) const { return store_->memories(query); }

}  // namespace daxel
