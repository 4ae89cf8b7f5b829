#include "DaxelCore/GraphLayout/GraphSpatialIndex.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace daxel {

namespace {
constexpr int64_t kMaximumCells = 4096;

bool finitePoint(GraphPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

/// ⌊offset / size⌋ held to 0 … count − 1; 0 when the quotient is not a number.
int64_t clampedCell(double offset, double size, int64_t count) {
    const double c = std::floor(offset / size);
    if (std::isnan(c)) return 0;
    return static_cast<int64_t>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
}
}  // namespace

GraphSpatialIndex::GraphSpatialIndex(const std::map<TypedID<Node>, GraphPoint>& positions,
                                     const std::map<TypedID<Node>, double>& radii) {
    entries_.reserve(positions.size());
    for (const auto& [id, point] : positions) {  // the map already orders ids by their text
        const auto radius = radii.find(id);
        entries_.push_back(Entry{id, point, radius == radii.end() ? 4.0 : radius->second});
    }
    std::vector<int32_t> gridded;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (finitePoint(entries_[i].point) && std::isfinite(entries_[i].radius)) gridded.push_back(static_cast<int32_t>(i));
    if (gridded.empty()) return;

    const Entry& first = entries_[static_cast<size_t>(gridded.front())];
    double minX = first.point.x, maxX = minX, minY = first.point.y, maxY = minY;
    for (int32_t i : gridded) {
        const Entry& e = entries_[static_cast<size_t>(i)];
        minX = std::min(minX, e.point.x);
        maxX = std::max(maxX, e.point.x);
        minY = std::min(minY, e.point.y);
        maxY = std::max(maxY, e.point.y);
        maximumRadius_ = std::max(maximumRadius_, e.radius);
    }
    double spanX = maxX - minX, spanY = maxY - minY;
    if (!(spanX > 1)) spanX = 1;
    if (!(spanY > 1)) spanY = 1;
    const double n = static_cast<double>(gridded.size());
    cellSize_ = std::max({std::sqrt(2 * (spanX * spanY / n)), 2 * maximumRadius_, 1.0});
    if (!std::isfinite(cellSize_)) cellSize_ = std::numeric_limits<double>::max();
    const auto count = [&](double span) {
        const double c = std::floor(span / cellSize_) + 1;
        return static_cast<int64_t>(std::min(c, static_cast<double>(kMaximumCells)));
    };
    columns_ = count(spanX);
    rows_ = count(spanY);
    originX_ = minX;
    originY_ = minY;
    cells_.assign(static_cast<size_t>(columns_ * rows_), {});
    for (int32_t i : gridded) {
        const Entry& e = entries_[static_cast<size_t>(i)];
        const int64_t column = clampedCell(e.point.x - originX_, cellSize_, columns_);
        const int64_t row = clampedCell(e.point.y - originY_, cellSize_, rows_);
        cells_[static_cast<size_t>(row * columns_ + column)].push_back(i);
    }
}

std::optional<GraphSpatialIndex::CellRange> GraphSpatialIndex::cellRange(double minX, double minY, double maxX,
                                                                         double maxY) const {
    if (columns_ < 1 || rows_ < 1) return std::nullopt;
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
        return std::nullopt;
    const double c0 = std::floor((minX - originX_) / cellSize_), c1 = std::floor((maxX - originX_) / cellSize_);
    const double r0 = std::floor((minY - originY_) / cellSize_), r1 = std::floor((maxY - originY_) / cellSize_);
    if (!(c1 >= 0) || !(r1 >= 0) || !(c0 < static_cast<double>(columns_)) || !(r0 < static_cast<double>(rows_)) ||
        !(c0 <= c1) || !(r0 <= r1))
        return std::nullopt;
    return CellRange{static_cast<int64_t>(std::max(c0, 0.0)),
                     static_cast<int64_t>(std::min(c1, static_cast<double>(columns_ - 1))),
                     static_cast<int64_t>(std::max(r0, 0.0)),
                     static_cast<int64_t>(std::min(r1, static_cast<double>(rows_ - 1)))};
}

std::vector<GraphSpatialIndex::Entry> GraphSpatialIndex::entries(const ScreenRect& rect) const {
    std::vector<Entry> out;
    const double grow = maximumRadius_;
    const auto range = cellRange(rect.x - grow, rect.y - grow, rect.x + rect.width + grow, rect.y + rect.height + grow);
    if (!range) return out;
    for (int64_t r = range->r0; r <= range->r1; ++r) {
        for (int64_t c = range->c0; c <= range->c1; ++c) {
            for (int32_t i : cells_[static_cast<size_t>(r * columns_ + c)]) {
                const Entry& e = entries_[static_cast<size_t>(i)];
                const double x = e.point.x, y = e.point.y, radius = e.radius;
                if (rect.x <= x + radius && x - radius <= rect.x + rect.width && rect.y <= y + radius &&
                    y - radius <= rect.y + rect.height)
                    out.push_back(e);
            }
        }
    }
    return out;
}

std::optional<TypedID<Node>> GraphSpatialIndex::hitTest(GraphPoint point, double tolerance) const {
    const double reach = (std::isnan(tolerance) ? 0 : std::max(tolerance, 0.0)) + maximumRadius_;
    const auto range = cellRange(point.x - reach, point.y - reach, point.x + reach, point.y + reach);
    if (!range) return std::nullopt;
    const Entry* best = nullptr;
    double bestDistance = 0;
    for (int64_t r = range->r0; r <= range->r1; ++r) {
        for (int64_t c = range->c0; c <= range->c1; ++c) {
            for (int32_t i : cells_[static_cast<size_t>(r * columns_ + c)]) {
                const Entry& e = entries_[static_cast<size_t>(i)];
                const double d = std::hypot(e.point.x - point.x, e.point.y - point.y) - e.radius;
                if (!(d <= tolerance)) continue;
                if (!best || d < bestDistance || (d == bestDistance && e.id.rawValue < best->id.rawValue)) {
                    best = &e;
                    bestDistance = d;
                }
            }
        }
    }
    if (!best) return std::nullopt;
    return best->id;
}

namespace GraphCulling {

bool segmentIntersects(GraphPoint a, GraphPoint b, const ScreenRect& rect) {
    const double right = rect.x + rect.width, bottom = rect.y + rect.height;
    if (std::max(a.x, b.x) < rect.x || std::min(a.x, b.x) > right || std::max(a.y, b.y) < rect.y ||
        std::min(a.y, b.y) > bottom)
        return false;
    const auto inside = [&](GraphPoint p) { return p.x >= rect.x && p.x <= right && p.y >= rect.y && p.y <= bottom; };
    if (inside(a) || inside(b)) return true;
    const GraphPoint corners[] = {{rect.x, rect.y}, {right, rect.y}, {rect.x, bottom}, {right, bottom}};
    bool positive = false, negative = false;
    for (const auto& corner : corners) {
        const double cross = (b.x - a.x) * (corner.y - a.y) - (b.y - a.y) * (corner.x - a.x);
        if (cross == 0 || std::isnan(cross)) return true;
        (cross > 0 ? positive : negative) = true;
    }
    return positive && negative;
}

std::vector<int64_t> visibleEdges(const std::vector<GraphEdgeSummary>& edges,
                                  const std::map<TypedID<Node>, GraphPoint>& positions, const ScreenRect& rect) {
    std::vector<int64_t> out;
    for (size_t i = 0; i < edges.size(); ++i) {
        const auto from = positions.find(edges[i].from), to = positions.find(edges[i].to);
        if (from == positions.end() || to == positions.end()) continue;
        if (segmentIntersects(from->second, to->second, rect)) out.push_back(static_cast<int64_t>(i));
    }
    return out;
}

}  // namespace GraphCulling

}  // namespace daxel
