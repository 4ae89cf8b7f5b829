#pragma once
// What one paint of the Graph section draws: edge lines, node discs, labels and edge labels in
// view coordinates, culled to the view, highlighted, dimmed and held to their budgets.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/GraphLayout/GraphLevelOfDetail.hpp"
#include "DaxelCore/GraphLayout/GraphSpatialIndex.hpp"
#include "DaxelCore/GraphLayout/GraphViewport.hpp"

namespace daxel {

struct GraphRenderInput {
    std::map<TypedID<Node>, GraphNodeSummary> nodes;
    std::vector<GraphEdgeSummary> edges;
    std::map<TypedID<Node>, GraphPoint> positions;
    GraphSpatialIndex index;
    GraphViewport viewport;
    std::optional<TypedID<Node>> selection;
    std::optional<TypedID<Node>> hovered;
    std::optional<TypedID<Node>> focus;
};

/// The same input, its large parts borrowed from whoever holds them; valid while they are.
struct GraphRenderSource {
    const std::map<TypedID<Node>, GraphNodeSummary>& nodes;
    const std::vector<GraphEdgeSummary>& edges;
    const std::map<TypedID<Node>, GraphPoint>& positions;
    const GraphSpatialIndex& index;
    GraphViewport viewport;
    std::optional<TypedID<Node>> selection;
    std::optional<TypedID<Node>> hovered;
    std::optional<TypedID<Node>> focus;
};

struct GraphRenderPlan {
    struct NodeMark {
        TypedID<Node> id;
        NodeKind kind = NodeKind::person;
        GraphPoint center;
        double radius = 0;
        double opacity = 1;
        bool isSelected = false;
        bool isHovered = false;
        bool isFocus = false;
        bool isDimmed = false;
        bool operator==(const NodeMark&) const = default;
    };
    struct EdgeMark {
        TypedID<Edge> id;
        EdgeKind kind;
        GraphPoint from;
        GraphPoint to;
        bool isHighlighted = false;
        GraphPoint midpoint() const { return GraphPoint{(from.x + to.x) * 0.5, (from.y + to.y) * 0.5}; }
        bool operator==(const EdgeMark&) const = default;
    };
    struct Label {
        TypedID<Node> id;
        std::string text;
        ScreenRect frame;
        bool isEmphasized = false;
        bool operator==(const Label&) const = default;
    };
    struct EdgeLabel {
        TypedID<Edge> id;
        std::string text;
        GraphPoint position;  ///< the centre of the text
        bool operator==(const EdgeLabel&) const = default;
    };

    GraphDetailLevel level = GraphDetailLevel::standard;
    std::vector<EdgeMark> edges;
    std::vector<NodeMark> nodes;
    std::vector<Label> labels;
    std::vector<EdgeLabel> edgeLabels;

    /// Nothing to draw, at the standard level.
    static GraphRenderPlan empty() { return GraphRenderPlan{}; }
    bool operator==(const GraphRenderPlan&) const = default;
};

namespace GraphRenderPlanner {
inline constexpr double minimumDotRadius = 1.5;
inline constexpr int64_t edgeBudget = 12000;
inline constexpr double cullingMargin = 24;
inline constexpr double labelFontSize = 11;
inline constexpr double labelHeight = 15;
inline constexpr double maximumLabelWidth = 160;
inline constexpr double labelSpacing = 2;

GraphRenderPlan plan(const GraphRenderInput& input);
GraphRenderPlan plan(const GraphRenderSource& input);
/// scale × the node radius of the degree, at least 1.5 points.
double viewRadius(int64_t degree, double scale);
/// "WORKS_ON" reads "works on".
std::string edgeKindText(const EdgeKind& kind);
}  // namespace GraphRenderPlanner

}  // namespace daxel
