#include "DaxelCore/GraphLayout/BarnesHutTree.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace daxel {

namespace {
constexpr int kMaxDepth = 40;

BarnesHutTree::Cell emptyCell(double minX, double minY, double size) {
    BarnesHutTree::Cell c;
    c.minX = minX;
    c.minY = minY;
    c.size = size;
    return c;
}
}  // namespace

void BarnesHutTree::build(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = x.size();
    cells.clear();
    next.assign(n, -1);
    if (n == 0) return;

    double loX = x[0], hiX = x[0], loY = y[0], hiY = y[0];
    for (size_t i = 1; i < n; ++i) {
        loX = std::min(loX, x[i]);
        hiX = std::max(hiX, x[i]);
        loY = std::min(loY, y[i]);
        hiY = std::max(hiY, y[i]);
    }
    double size = std::max(hiX - loX, hiY - loY);
    if (!(size > 1)) size = 1;
    size *= 1.0001;

    cells.reserve(3 * n);
    cells.push_back(emptyCell(loX, loY, size));
    for (size_t i = 0; i < n; ++i) insert(static_cast<int32_t>(i), x, y);

    for (size_t c = cells.size(); c-- > 0;) {
        Cell& cell = cells[c];
        if (cell.firstChild < 0) {
            double count = 0, sx = 0, sy = 0;
            for (int32_t p = cell.head; p >= 0; p = next[static_cast<size_t>(p)]) {
                count += 1;
                sx += x[static_cast<size_t>(p)];
                sy += y[static_cast<size_t>(p)];
            }
            cell.mass = count;
            if (count > 0) {
                cell.vudX = sx / count;
                cell.vudY = sy / count;
            }
        } else {
            double mass = 0, sx = 0, sy = 0;
            for (int32_t k = 0; k < 4; ++k) {
                const Cell& child = cells[static_cast<size_t>(cell.firstChild + k)];
                if (!(child.mass > 0)) continue;
                mass += child.mass;
                sx += child.vudX * child.mass;
                sy += child.vudY * child.mass;
            }
            cell.mass = mass;
            if (mass != 0) {
                cell.vudX = sx / mass;
                cell.vudY = sy / mass;
            }
        }
    }
}

void BarnesHutTree::insert(int32_t p, const std::vector<double>& x, const std::vector<double>& y) {
    const double px = x[static_cast<size_t>(p)], py = y[static_cast<size_t>(p)];
    size_t at = 0;
    int depth = 0;
    for (;;) {
        Cell& cell = cells[at];
        const double midX = cell.minX + cell.size / 2, midY = cell.minY + cell.size / 2;
        if (cell.firstChild >= 0) {
            at = static_cast<size_t>(cell.firstChild + (py >= midY ? 2 : 0) + (px >= midX ? 1 : 0));
            ++depth;
            continue;
        }
        if (cell.head < 0) {
            cell.head = p;
            return;
        }
        const int32_t h = cell.head;
        const double hx = x[static_cast<size_t>(h)], hy = y[static_cast<size_t>(h)];
        if ((hx == px && hy == py) || depth >= kMaxDepth || cell.size < 1e-9) {
            next[static_cast<size_t>(p)] = h;
            cell.head = p;
            return;
        }
        // Split the leaf and move its whole list to the quadrant of its head.
        const double half = cell.size / 2, minX = cell.minX, minY = cell.minY;
        const auto first = static_cast<int32_t>(cells.size());
        cell.firstChild = first;
        cell.head = -1;
        cells.push_back(emptyCell(minX, minY, half));
        cells.push_back(emptyCell(midX, minY, half));
        cells.push_back(emptyCell(minX, midY, half));
        cells.push_back(emptyCell(midX, midY, half));
        cells[static_cast<size_t>(first + (hy >= midY ? 2 : 0) + (hx >= midX ? 1 : 0))].head = h;
    }
}

std::pair<double, double> BarnesHutTree::repulsion(int32_t i, const std::vector<double>& x,
                                                   const std::vector<double>& y, double strength,
                                                   double rangeSquared, double theta) {
    double rx = 0, ry = 0;
    if (cells.empty()) return {rx, ry};
    if (stack_.capacity() < 128) stack_.reserve(128);
    stack_.clear();
    stack_.push_back(0);
    const auto ui = static_cast<size_t>(i);
    const double xi = x[ui], yi = y[ui];
    const double theta2 = theta * theta;
    while (!stack_.empty()) {
        const Cell& cell = cells[static_cast<size_t>(stack_.back())];
        stack_.pop_back();
        if (cell.mass == 0) continue;
        if (cell.firstChild < 0) {
            for (int32_t j = cell.head; j >= 0; j = next[static_cast<size_t>(j)]) {
                if (j == i) continue;
                const double dx = x[static_cast<size_t>(j)] - xi, dy = y[static_cast<size_t>(j)] - yi;
                const double d2 = dx * dx + dy * dy;
                if (d2 == 0) {
                    if (rangeSquared > 1) {
                        const double degrees = static_cast<double>((31 * static_cast<int64_t>(i) + j) % 360);
                        const double angle = degrees * std::numbers::pi / 180;
                        rx += strength * 0.001 * std::cos(angle);
                        ry += strength * 0.001 * std::sin(angle);
                    }
                    continue;
                }
                const double l = std::max(d2, 1.0);
                if (l < rangeSquared) {
                    rx += (strength / l) * dx;
                    ry += (strength / l) * dy;
                }
            }
            continue;
        }
        const double dx = cell.vudX - xi, dy = cell.vudY - yi;
        const double d2 = dx * dx + dy * dy;
        if (cell.size * cell.size < theta2 * d2) {
            if (d2 < rangeSquared) {
                const double factor = strength * cell.mass / std::max(d2, 1.0);
                rx += factor * dx;
                ry += factor * dy;
            }
            continue;
        }
        for (int32_t k = 0; k < 4; ++k) stack_.push_back(cell.firstChild + k);
    }
    return {rx, ry};
}

int64_t CollisionGrid::cell(double v) const noexcept {
    const double c = std::floor(v / cellSize);
    if (!std::isfinite(c)) return 0;
    return static_cast<int64_t>(std::clamp(c, -1e15, 1e15));
}

int64_t CollisionGrid::bucket(int64_t cx, int64_t cy) const noexcept {
    const uint64_t hx = static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ULL;
    const uint64_t hy = static_cast<uint64_t>(cy) * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<int64_t>((hx ^ hy) & static_cast<uint64_t>(bucketMask));
}

void CollisionGrid::rebuild(const std::vector<double>& x, const std::vector<double>& y, double size) {
    const size_t n = x.size();
    size_t buckets = 1;
    while (buckets < 2 * n) buckets <<= 1;
    bucketMask = static_cast<int64_t>(buckets - 1);
    cellSize = size;
    if (bucketOf.size() != n) bucketOf.assign(n, 0);
    if (order.size() != n) order.assign(n, 0);
    if (bucketStart.size() != buckets + 1) bucketStart.assign(buckets + 1, 0);
    std::fill(bucketStart.begin(), bucketStart.end(), 0);
    for (size_t i = 0; i < n; ++i) {
        // A coordinate that is not finite contributes nothing to the hash; cell() already maps it to 0.
        const auto b = static_cast<int32_t>(bucket(cell(x[i]), cell(y[i])));
        bucketOf[i] = b;
        bucketStart[static_cast<size_t>(b) + 1] += 1;
    }
    for (size_t j = 0; j < buckets; ++j) bucketStart[j + 1] += bucketStart[j];
    std::vector<int32_t> cursor(bucketStart.begin(), bucketStart.end() - 1);
    for (size_t i = 0; i < n; ++i) order[static_cast<size_t>(cursor[static_cast<size_t>(bucketOf[i])]++)] = static_cast<int32_t>(i);
}

}  // namespace daxel
