#include "DaxelCore/Protocols/GraphStore.hpp"

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

Node GraphStore::setNodeSummary(const std::string& summary, const std::vector<EvidenceRef>& /*evidence*/,
                                const TypedID<Node>& nodeID) {
    std::optional<Node> stored = node(nodeID);
    if (!stored) throw DaxelError::notFound("node", nodeID.rawValue);
    stored->summary = summary;
    return upsertNode(*stored);
}

int64_t GraphStore::countNodes(const NodeQuery& query) { return static_cast<int64_t>(nodes(query).size()); }

}  // namespace daxel
