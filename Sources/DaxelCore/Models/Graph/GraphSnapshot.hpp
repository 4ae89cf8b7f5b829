#pragma once
// What the graph explorer asks the memory store for, what it gets back, and the records of the
// force-directed layout of that answer.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Models/FieldAssist/ScreenRect.hpp"
#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct Node;
struct Edge;

/// Which part of the graph to fetch.
struct GraphQuery {
    /// The entity to centre on; absent: the best-connected entities of the whole graph.
    std::optional<TypedID<Node>> focus{};
    /// Hops out from the focus, clamped to 0...3; used only with a focus.
    int64_t depth = 0;
    /// Only entities of these kinds (the focus is always kept); an empty set matches nothing.
    std::optional<std::set<NodeKind>> kinds{};
    /// Only relations of these kinds, for the walk, the degrees and the edges returned; an empty
    /// set admits no relation.
    std::optional<std::set<EdgeKind>> edgeKinds{};
    /// Only entities last updated within the interval, both ends included.
    std::optional<DateInterval> updatedWithin{};
    /// Only entities at least this confident; 0 or less, or not finite, filters nothing.
    double minimumConfidence = 0;
    /// The most entities in the answer; above 5000 counts as 5000, 0 or less gives none.
    int64_t maxNodes = 0;
    bool operator==(const GraphQuery&) const = default;
};
DAXEL_RECORD(GraphQuery, focus, depth, kinds, edgeKinds, updatedWithin, minimumConfidence, maxNodes)

/// One entity of an answer.
struct GraphNodeSummary {
    TypedID<Node> id;
    NodeKind kind = NodeKind::person;
    std::string name;
    double confidence = 0;
    /// Relations starting plus relations ending at the entity (of the query's relation kinds);
    /// a relation to itself counts twice.
    int64_t degree = 0;
    int64_t memoryCount = 0;  ///< active memories that have the entity as a subject
    Date updatedAt;
    bool isUserVerified = false;
    bool operator==(const GraphNodeSummary&) const = default;
};
DAXEL_RECORD(GraphNodeSummary, id, kind, name, confidence, degree, memoryCount, updatedAt, isUserVerified)

/// One relation of an answer.
struct GraphEdgeSummary {
    TypedID<Edge> id;
    EdgeKind kind;
    TypedID<Node> from;
    TypedID<Node> to;
    double confidence = 0;
    bool operator==(const GraphEdgeSummary&) const = default;
};
DAXEL_RECORD(GraphEdgeSummary, id, kind, from, to, confidence)

/// The answer to one query.
struct GraphSnapshot {
    std::vector<GraphNodeSummary> nodes;
    /// Every relation of the chosen kinds whose two ends are both among `nodes`.
    std::vector<GraphEdgeSummary> edges;
    /// With a focus: the hops from it of every entity in `nodes`; empty without one.
    std::map<TypedID<Node>, int64_t> depthByNode;
    /// Entities that matched were left out because of the limit.
    bool truncated = false;

    /// The nodes joined to `node` by an edge, whatever its kind or direction (a self-loop adds the node).
    std::set<TypedID<Node>> neighbors(const TypedID<Node>& node) const;
    /// This snapshot with `other` merged in: known nodes take the other's summaries in place and
    /// never drop out; new nodes are added best first (shallower, higher degree, smaller id) while
    /// the list holds fewer than max(maxNodes, current count), `truncated` marking any left out.
    GraphSnapshot merging(const GraphSnapshot& other, int64_t maxNodes) const;

    bool operator==(const GraphSnapshot&) const = default;
};
DAXEL_RECORD(GraphSnapshot, nodes, edges, depthByNode, truncated)

/// A position in layout space.
struct GraphPoint {
    double x = 0;
    double y = 0;
    bool operator==(const GraphPoint&) const = default;
};
DAXEL_RECORD(GraphPoint, x, y)

struct GraphLayout {
    std::map<TypedID<Node>, GraphPoint> positions;
    /// The smallest upright rectangle around all positions; all zero without positions.
    ScreenRect bounds;
    bool isSettled = false;  ///< the last layout of a run
    int64_t iterations = 0;  ///< simulation steps done
    bool operator==(const GraphLayout&) const = default;
};
DAXEL_RECORD(GraphLayout, positions, bounds, isSettled, iterations)

/// The constants of one layout run.
struct ForceLayoutParameters {
    double linkDistance = 0;  ///< rest length of a relation
    double repulsion = 0;
    double gravity = 0;  ///< pull toward the origin
    double theta = 0;    ///< Barnes-Hut opening criterion
    int64_t maxIterations = 0;
    double settleThreshold = 0;  ///< mean movement per step below which a run settles
    uint64_t seed = 0;           ///< of the placement of entities without a previous position
    bool operator==(const ForceLayoutParameters&) const = default;
};
DAXEL_RECORD(ForceLayoutParameters, linkDistance, repulsion, gravity, theta, maxIterations, settleThreshold, seed)

/// The smallest upright rectangle around the points; all zero for none.
ScreenRect boundsOf(const std::map<TypedID<Node>, GraphPoint>& positions);

/// Answers a query from the whole graph: every entity (its memory count filled in; its degree is
/// computed here) and every relation. Walks out from the focus or ranks the whole graph, filters,
/// cuts to the limit and reports truncation as the graph explorer expects of the store.
GraphSnapshot makeGraphSnapshot(const GraphQuery& query, const std::vector<GraphNodeSummary>& entities,
                                const std::vector<GraphEdgeSummary>& relations);

}  // namespace daxel
