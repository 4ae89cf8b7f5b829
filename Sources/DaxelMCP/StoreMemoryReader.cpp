#include "DaxelMCP/StoreMemoryReader.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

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
    return store_->activity(query, {});
}
std::vector<SourceRecord> DatabaseMemoryReader::sources(const std::vector<TypedID<SourceRecord>>& ids) const {
    return store_->sources(ids, {});
}
std::optional<Node> DatabaseMemoryReader::node(const TypedID<Node>& id) const {
    auto found = store_->nodes(std::vector<TypedID<Node>>{id}, {});
    for (auto& n : found)
        if (n.id == id) return std::move(n);
    return std::nullopt;
}
std::vector<Node> DatabaseMemoryReader::nodes(const std::vector<TypedID<Node>>& ids) const {
    return store_->nodes(ids, {});
}
std::vector<Node> DatabaseMemoryReader::findNodes(const std::string& name, const std::optional<NodeKind>& kind) const {
    return store_->findNodes(name, kind, {});
}
std::vector<Node> DatabaseMemoryReader::nodes(const NodeQuery& query) const { return store_->nodes(query, {}); }

std::vector<Edge> DatabaseMemoryReader::edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                                              const std::optional<std::set<EdgeKind>>& kinds) const {
    auto around = store_->neighborhood({nodeID}, 1, std::numeric_limits<int64_t>::max(), kinds, {});
    std::vector<Edge> out;
    for (auto& edge : around.edges) {
        const bool outgoing = edge.from == nodeID, incoming = edge.to == nodeID;
        if ((direction == EdgeDirection::outgoing && outgoing) || (direction == EdgeDirection::incoming && incoming) ||
            (direction == EdgeDirection::both && (outgoing || incoming)))
            out.push_back(std::move(edge));
    }
    std::sort(out.begin(), out.end(), [](const Edge& a, const Edge& b) {
        if (a.confidence != b.confidence) return a.confidence > b.confidence;
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        return a.id.rawValue < b.id.rawValue;
    });
    out.erase(std::unique(out.begin(), out.end(), [](const Edge& a, const Edge& b) { return a.id == b.id; }), out.end());
    return out;
}

std::vector<Memory> DatabaseMemoryReader::memories(const MemoryQuery& query) const {
    return store_->memories(query, {});
}

}  // namespace daxel
