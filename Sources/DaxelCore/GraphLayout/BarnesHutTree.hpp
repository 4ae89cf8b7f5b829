#pragma once
// The spatial structures of one simulation tick: a quadtree carrying mass and centre of mass for
// the Barnes-Hut approximation of repulsion, and a hashed uniform grid listing the discs that may
// touch. Both are rebuilt every tick and keep their storage between ticks.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace daxel {

class BarnesHutTree {
public:
    struct Cell {
        double minX = 0;
        double minY = 0;
        double size = 0;
        double mass = 0;
        double vudX = 0;  ///< centre of mass
        double vudY = 0;
        int32_t firstChild = -1;  ///< the first of four consecutive children; -1 for a leaf
        int32_t head = -1;        ///< first point of a leaf's list; -1 when empty or internal
    };

    /// Cell 0 is the root; children always stand after their parent.
    std::vector<Cell> cells;
    /// The next point in the same leaf's list, -1 at the end.
    std::vector<int32_t> next;

    /// Rebuilds the tree over the points (x[i], y[i]).
    void build(const std::vector<double>& x, const std::vector<double>& y);

    /// The summed velocity change of point i from all other points, for strength S (negative
    /// pushes apart), squared range R² and opening angle theta.
    std::pair<double, double> repulsion(int32_t i, const std::vector<double>& x, const std::vector<double>& y,
                                        double strength, double rangeSquared, double theta);

private:
    void insert(int32_t p, const std::vector<double>& x, const std::vector<double>& y);
    std::vector<int32_t> stack_;
};

class CollisionGrid {
public:
    std::vector<int32_t> bucketOf;
    /// Bucket count + 1 entries; bucket b holds order[bucketStart[b] ..< bucketStart[b + 1]].
    std::vector<int32_t> bucketStart;
    std::vector<int32_t> order;
    int64_t bucketMask = 0;
    double cellSize = 1;

    /// Rebuilds the buckets over the points with square cells of the given side.
    void rebuild(const std::vector<double>& x, const std::vector<double>& y, double cellSize);

    /// The points j > k in the 3 × 3 cells around point k, each offered once, in a fixed order.
    /// Buckets may mix far-apart cells; the caller tests the distance.
    template <class Visit>
    void candidates(int32_t k, const std::vector<double>& x, const std::vector<double>& y, Visit&& visit) const {
        if (bucketStart.empty()) return;
        const auto uk = static_cast<std::size_t>(k);
        const int64_t cx = cell(x[uk]), cy = cell(y[uk]);
        int64_t seen[9];
        int seenCount = 0;
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                const int64_t b = bucket(cx + dx, cy + dy);
                bool visited = false;
                for (int s = 0; s < seenCount; ++s) visited = visited || seen[s] == b;
                if (visited) continue;
                seen[seenCount++] = b;
                const auto ub = static_cast<std::size_t>(b);
                for (int32_t at = bucketStart[ub]; at < bucketStart[ub + 1]; ++at) {
                    const int32_t j = order[static_cast<std::size_t>(at)];
                    if (j > k) visit(j);
                }
            }
        }
    }

    /// The cell coordinate of one coordinate value: floor(v / cellSize), 0 when not finite,
    /// clamped to ±1e15.
    int64_t cell(double v) const noexcept;

private:
    int64_t bucket(int64_t cx, int64_t cy) const noexcept;
};

}  // namespace daxel
