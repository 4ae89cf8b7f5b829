#pragma once
// What the Graph section draws at a zoom scale: three detail levels with their label budgets and
// edge strokes, and the planner that picks node labels greedily without overlap.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

namespace daxel {

enum class GraphDetailLevel : int { overview = 0, standard = 1, detailed = 2 };

namespace GraphDetailLevels {
inline constexpr double standardThreshold = 0.4;
inline constexpr double detailedThreshold = 1.0;
inline constexpr std::array<GraphDetailLevel, 3> allCases{GraphDetailLevel::overview, GraphDetailLevel::standard,
                                                          GraphDetailLevel::detailed};

/// The level for a zoom scale in view points per layout unit; a scale that is not a number is detailed.
GraphDetailLevel forScale(double scale);
std::optional<GraphDetailLevel> fromRawValue(int rawValue);
int64_t labelBudget(GraphDetailLevel level);
double edgeLineWidth(GraphDetailLevel level);
double edgeOpacity(GraphDetailLevel level);
}  // namespace GraphDetailLevels

/// One possible label under one node, in view coordinates.
struct GraphLabelCandidate {
    TypedID<Node> id;
    GraphPoint anchor;  ///< the node's centre
    double nodeRadius = 0;
    double width = 0;
    double height = 0;
    double priority = 0;  ///< rank among labels that are not pinned; higher wins
    bool isPinned = false;  ///< selected, hovered or focused: always shown

    /// Centred under the node, 3 points below its edge.
    ScreenRect frame() const { return ScreenRect{anchor.x - width * 0.5, anchor.y + nodeRadius + 3, width, height}; }
    bool operator==(const GraphLabelCandidate&) const = default;
};

namespace GraphLabelPlanner {
/// fontSize × characters × 0.56 + 8, at most `maximumWidth`; characters are grapheme clusters.
double estimatedWidth(std::string_view text, double fontSize, double maximumWidth);

/// The labels to draw: pinned ones always, then the best others that keep `spacing` points away
/// from every label placed before them, at most `budget` of those.
std::vector<GraphLabelCandidate> plan(const std::vector<GraphLabelCandidate>& candidates, int64_t budget,
                                      double spacing);
}  // namespace GraphLabelPlanner

}  // namespace daxel
