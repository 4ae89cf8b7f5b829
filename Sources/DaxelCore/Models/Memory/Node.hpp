#pragma once
// The records of the memory graph: entity nodes, directed relations between them, the
// direction a query wants, and the piece of graph around focus nodes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// An entity the system has learned about. `updatedAt` left out takes `createdAt`; values are
/// stored as given (names untrimmed, aliases not deduplicated).
struct Node {
    TypedID<Node> id;
    NodeKind kind = NodeKind::person;
    std::string name;
    std::vector<std::string> aliases;
    std::optional<std::string> summary;
    std::map<std::string, std::string> attributes;
    MemoryLayer layer = MemoryLayer::extracted;
    Confidence confidence;
    Provenance provenance;
    bool isUserVerified = false;
    Date createdAt;
    Date updatedAt = createdAt;

    bool operator==(const Node&) const = default;
};
DAXEL_RECORD(Node, id, kind, name, aliases, summary, attributes, layer, confidence, provenance, isUserVerified,
             createdAt, updatedAt)

/// A directed relation: `from` relates to `to` in the words of `kind`. The two ends are not
/// required to differ or to exist.
struct Edge {
    TypedID<Edge> id;
    EdgeKind kind;
    TypedID<Node> from;
    TypedID<Node> to;
    MemoryLayer layer = MemoryLayer::extracted;
    Confidence confidence;
    Provenance provenance;
    std::optional<Date> validFrom{};
    std::optional<Date> validTo{};
    Date createdAt;
    Date updatedAt = createdAt;

    bool operator==(const Edge&) const = default;
};
DAXEL_RECORD(Edge, id, kind, from, to, layer, confidence, provenance, validFrom, validTo, createdAt, updatedAt)

/// Which of a node's edges a query wants.
enum class EdgeDirection { outgoing, incoming, both };
DAXEL_ENUM(EdgeDirection, (outgoing, "outgoing"), (incoming, "incoming"), (both, "both"))

/// The graph around one or more focus nodes. `depthByNode` codes as one flat array
/// alternating node identifier and depth; a node named twice keeps its later depth.
struct GraphNeighborhood {
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    std::map<TypedID<Node>, int64_t> depthByNode;
    bool truncated = false;

    bool operator==(const GraphNeighborhood&) const = default;
};
DAXEL_RECORD(GraphNeighborhood, nodes, edges, depthByNode, truncated)

}  // namespace daxel
