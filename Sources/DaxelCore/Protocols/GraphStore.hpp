#pragma once
// The memory graph: entity nodes, the relations between them and the graph around a few of
// them.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/MemoryQueries.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class GraphStore {
public:
    virtual ~GraphStore() = default;

    /// The node as stored.
    virtual Node upsertNode(const Node& node) = 0;
    virtual std::optional<Node> node(const TypedID<Node>& id) = 0;
    /// The nodes found among `ids`.
    virtual std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) = 0;
    /// The nodes that match `name`, only of `kind` when one is given.
    virtual std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind) = 0;
    virtual std::vector<Node> nodes(const NodeQuery& query) = 0;
    /// How many nodes nodes(query) would return. By default the size of nodes(query); a store
    /// that can count without reading the nodes does so.
    virtual int64_t countNodes(const NodeQuery& query);
    virtual void deleteNode(const TypedID<Node>& id) = 0;
    /// Merges `node` into `survivor` and returns the survivor as stored.
    virtual Node mergeNode(const TypedID<Node>& node, const TypedID<Node>& survivor) = 0;
    /// Sets the node's summary and returns the node as stored. By default the node is read with
    /// node(id:) (DaxelError.notFound of kind "node" when there is none), given the summary and
    /// stored with upsertNode(); the evidence is not kept anywhere.
    virtual Node setNodeSummary(const std::string& summary, const std::vector<EvidenceRef>& evidence,
                                const TypedID<Node>& nodeID);
    /// The edge as stored.
    virtual Edge upsertEdge(const Edge& edge) = 0;
    /// The node's edges in that direction, only of `kinds` when a set is given.
    virtual std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                                    const std::optional<std::set<EdgeKind>>& kinds) = 0;
    virtual void deleteEdge(const TypedID<Edge>& id) = 0;
    /// The graph around `focus`, at most `maxDepth` steps away and `maxNodes` nodes, following
    /// only edges of `edgeKinds` when a set is given.
    virtual GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& focus, int64_t maxDepth,
                                           int64_t maxNodes,
                                           const std::optional<std::set<EdgeKind>>& edgeKinds) = 0;
};

}  // namespace daxel
