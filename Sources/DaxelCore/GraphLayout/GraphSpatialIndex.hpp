#pragma once
// Which node lies under the pointer and which nodes may show in a rectangle, answered from a
// uniform grid over one layout's positions; and the test that culls edges to a rectangle. All in
// layout coordinates. An index never changes after it is built.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

namespace daxel {

class GraphSpatialIndex {
public:
    struct Entry {
        TypedID<Node> id;
        GraphPoint point;
        double radius = 0;
        bool operator==(const Entry&) const = default;
    };

    GraphSpatialIndex() = default;
    /// A node without a radius gets radius 4. Nodes whose position or radius is not finite stay
    /// among the entries but out of the grid, so no query finds them.
    GraphSpatialIndex(const std::map<TypedID<Node>, GraphPoint>& positions, const std::map<TypedID<Node>, double>& radii);

    const std::vector<Entry>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.empty(); }
    double originX() const { return originX_; }
    double originY() const { return originY_; }
    double cellSize() const { return cellSize_; }
    int64_t columns() const { return columns_; }
    int64_t rows() const { return rows_; }
    const std::vector<std::vector<int32_t>>& cells() const { return cells_; }
    double maximumRadius() const { return maximumRadius_; }

    /// The entries whose disc's bounding square meets the rectangle, row by row, cell by cell.
    std::vector<Entry> entries(const ScreenRect& rect) const;
    /// The node whose rim is nearest inside `tolerance` (negative inside the disc), smaller id on ties.
    std::optional<TypedID<Node>> hitTest(GraphPoint point, double tolerance) const;

private:
    struct CellRange {
        int64_t c0, c1, r0, r1;
    };
    std::optional<CellRange> cellRange(double minX, double minY, double maxX, double maxY) const;

    std::vector<Entry> entries_;
    double originX_ = 0;
    double originY_ = 0;
    double cellSize_ = 1;
    int64_t columns_ = 0;
    int64_t rows_ = 0;
    std::vector<std::vector<int32_t>> cells_;
    double maximumRadius_ = 0;
};

namespace GraphCulling {
/// Whether the segment from a to b meets the rectangle, border included.
bool segmentIntersects(GraphPoint a, GraphPoint b, const ScreenRect& rect);
/// Indices (ascending) of the edges with both ends positioned whose segment meets the rectangle.
std::vector<int64_t> visibleEdges(const std::vector<GraphEdgeSummary>& edges,
                                  const std::map<TypedID<Node>, GraphPoint>& positions, const ScreenRect& rect);
}  // namespace GraphCulling

}  // namespace daxel
