#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "DaxelCore/GraphLayout/BarnesHutTree.hpp"
#include "DaxelCore/GraphLayout/SeededGenerator.hpp"

namespace daxel {
namespace {

std::vector<int32_t> leafList(const BarnesHutTree& tree, const BarnesHutTree::Cell& cell) {
    std::vector<int32_t> out;
    for (int32_t p = cell.head; p >= 0; p = tree.next[static_cast<size_t>(p)]) out.push_back(p);
    return out;
}

TEST(BarnesHutTreeTest, BuildShapes) {
    BarnesHutTree tree;
    tree.build({}, {});
    EXPECT_TRUE(tree.cells.empty());

    tree.build({5}, {7});
    ASSERT_EQ(tree.cells.size(), 1u);
    EXPECT_DOUBLE_EQ(tree.cells[0].size, 1.0001);
    EXPECT_EQ(tree.cells[0].mass, 1);
    EXPECT_EQ(leafList(tree, tree.cells[0]), std::vector<int32_t>{0});
    EXPECT_EQ(tree.cells[0].vudX, 5);
    EXPECT_EQ(tree.cells[0].vudY, 7);

    tree.build({0, 3}, {0, 0});
    ASSERT_EQ(tree.cells.size(), 5u);
    EXPECT_DOUBLE_EQ(tree.cells[0].size, 3.0003);
    EXPECT_EQ(tree.cells[0].firstChild, 1);
    EXPECT_EQ(tree.cells[0].head, -1);
    EXPECT_EQ(leafList(tree, tree.cells[1]), std::vector<int32_t>{0});
    EXPECT_EQ(leafList(tree, tree.cells[2]), std::vector<int32_t>{1});
    EXPECT_EQ(tree.cells[0].mass, 2);
    EXPECT_DOUBLE_EQ(tree.cells[0].vudX, 1.5);

    // Coincident points chain into one leaf, newest first.
    tree.build(std::vector<double>(5, 2.0), std::vector<double>(5, -1.0));
    ASSERT_EQ(tree.cells.size(), 1u);
    EXPECT_EQ(tree.cells[0].mass, 5);
    EXPECT_EQ(leafList(tree, tree.cells[0]), (std::vector<int32_t>{4, 3, 2, 1, 0}));
}

/// n seeded points spread evenly over a width × height rectangle centred on the origin.
void scatterPoints(uint64_t seed, int n, double width, double height, std::vector<double>& x,
                   std::vector<double>& y) {
    SeededGenerator g(seed);
    for (int i = 0; i < n; ++i) {
        x.push_back(g.unit() * width - width / 2);
        y.push_back(g.unit() * height - height / 2);
    }
}

TEST(BarnesHutTreeTest, EveryPointLandsInExactlyOneLeafAndMassesAddUp) {
    std::vector<double> x, y;
    scatterPoints(24301, 500, 1000, 800, x, y);
    x.push_back(x[3]);  // one coincident pair
    y.push_back(y[3]);
    BarnesHutTree tree;
    tree.build(x, y);
    std::multiset<int32_t> seen;
    for (const auto& c : tree.cells) {
        if (c.firstChild >= 0) {
            EXPECT_GT(c.firstChild, &c - tree.cells.data());
            EXPECT_EQ(c.head, -1);
            continue;
        }
        for (int32_t p : leafList(tree, c)) {
            seen.insert(p);
            const auto up = static_cast<size_t>(p);
            EXPECT_GE(x[up], c.minX);
            EXPECT_LT(x[up], c.minX + c.size);
            EXPECT_GE(y[up], c.minY);
            EXPECT_LT(y[up], c.minY + c.size);
        }
    }
    EXPECT_EQ(seen.size(), x.size());
    for (int32_t p = 0; p < static_cast<int32_t>(x.size()); ++p) EXPECT_EQ(seen.count(p), 1u) << p;
    EXPECT_EQ(tree.cells[0].mass, static_cast<double>(x.size()));
}

TEST(BarnesHutTreeTest, RepulsionOfNearAndCoincidentPoints) {
    BarnesHutTree tree;
    const double S = -30;
    // Two coincident points: a fixed split direction of 1 degree for point 0, only with a range.
    tree.build({4, 4}, {4, 4});
    auto [cx, cy] = tree.repulsion(0, {4, 4}, {4, 4}, S, 100, 0.9);
    EXPECT_DOUBLE_EQ(cx, S * 0.001 * std::cos(std::numbers::pi / 180));
    EXPECT_DOUBLE_EQ(cy, S * 0.001 * std::sin(std::numbers::pi / 180));
    auto [nx, ny] = tree.repulsion(0, {4, 4}, {4, 4}, S, 1, 0.9);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 0);

    // Half a unit apart counts as one unit apart.
    const std::vector<double> x{0, 0.5}, y{0, 0};
    tree.build(x, y);
    auto [hx, hy] = tree.repulsion(0, x, y, S, 100, 0.9);
    EXPECT_DOUBLE_EQ(hx, S * 0.5);
    EXPECT_EQ(hy, 0);
    // Out of range adds nothing.
    const std::vector<double> far{0, 20};
    tree.build(far, y);
    auto [fx, fy] = tree.repulsion(0, far, y, S, 399, 0.9);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
}

TEST(BarnesHutTreeTest, FarCellsAreTakenWholeAndNearOnesOpened) {
    // Point 0 at the origin; a cluster of four points in a square of side 10 whose centre of mass
    // lies at distance d. With theta 0.9: d = 12 takes it whole, d = 11 opens it.
    for (const auto& [d, whole] : {std::pair{12.0, true}, std::pair{11.0, false}}) {
        // A hand-made tree: the root is the cluster's cell, its four leaves one point each.
        BarnesHutTree tree;
        std::vector<double> x{0, d - 1, d + 1, d - 1, d + 1}, y{0, -1, -1, 1, 1};
        BarnesHutTree::Cell root;
        root.size = 10;
        root.mass = 4;
        root.vudX = d;
        root.vudY = 0;
        root.firstChild = 1;
        root.minX = d - 5;
        root.minY = -5;
        std::vector<BarnesHutTree::Cell> cells{root};
        for (int k = 0; k < 4; ++k) {
            BarnesHutTree::Cell leaf;
            leaf.size = 5;
            leaf.mass = 1;
            leaf.head = k + 1;
            leaf.vudX = x[static_cast<size_t>(k + 1)];
            leaf.vudY = y[static_cast<size_t>(k + 1)];
            cells.push_back(leaf);
        }
        tree.cells = cells;
        tree.next.assign(5, -1);
        const double S = -1;
        auto [rx, ry] = tree.repulsion(0, x, y, S, 1e9, 0.9);
        double ex = 0, ey = 0;
        if (whole) {
            ex = S * 4 / (d * d) * d;
        } else {
            for (size_t j = 1; j < 5; ++j) {
                const double d2 = x[j] * x[j] + y[j] * y[j];
                ex += S / d2 * x[j];
                ey += S / d2 * y[j];
            }
        }
        EXPECT_NEAR(rx, ex, 1e-12) << d;
        EXPECT_NEAR(ry, ey, 1e-12) << d;
    }
}

TEST(BarnesHutTreeTest, ApproximationStaysCloseToTheExactSum) {
    std::vector<double> x, y;
    scatterPoints(24301, 1500, 2000, 2000, x, y);
    BarnesHutTree tree;
    tree.build(x, y);
    const double S = -45, R2 = 1e12;
    double errorSum = 0, exactSum = 0;
    for (int32_t i = 0; i < 1500; i += 7) {
        double ex = 0, ey = 0;
        for (size_t j = 0; j < x.size(); ++j) {
            if (j == static_cast<size_t>(i)) continue;
            const double dx = x[j] - x[static_cast<size_t>(i)], dy = y[j] - y[static_cast<size_t>(i)];
            const double l = std::max(dx * dx + dy * dy, 1.0);
            ex += S / l * dx;
            ey += S / l * dy;
        }
        auto [ax, ay] = tree.repulsion(i, x, y, S, R2, 0.9);
        errorSum += std::hypot(ax - ex, ay - ey);
        exactSum += std::hypot(ex, ey);
        // Theta 0 opens every cell and is exact up to rounding.
        auto [zx, zy] = tree.repulsion(i, x, y, S, R2, 0);
        EXPECT_NEAR(zx, ex, 1e-9);
        EXPECT_NEAR(zy, ey, 1e-9);
    }
    EXPECT_LT(errorSum / exactSum, 0.1);
}

TEST(CollisionGridTest, CellCoordinates) {
    CollisionGrid grid;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        int64_t cell;
    } cases[] = {{2.5, 2},   {-0.5, -1}, {0, 0},   {inf, 0}, {-inf, 0}, {std::nan(""), 0},
                 {1e300, 1000000000000000}, {-1e300, -1000000000000000}};
    for (const auto& c : cases) EXPECT_EQ(grid.cell(c.v), c.cell) << c.v;
}

TEST(CollisionGridTest, BucketCountIsThePowerOfTwoAtLeastTwiceThePoints) {
    const struct {
        size_t n;
        int64_t mask;
    } cases[] = {{2, 3}, {3, 7}, {4, 7}, {5, 15}, {1500, 4095}};
    for (const auto& c : cases) {
        CollisionGrid grid;
        grid.rebuild(std::vector<double>(c.n, 0), std::vector<double>(c.n, 0), 10);
        EXPECT_EQ(grid.bucketMask, c.mask) << c.n;
        EXPECT_EQ(grid.bucketStart.size(), static_cast<size_t>(c.mask + 2));
        EXPECT_EQ(grid.bucketStart.back(), static_cast<int32_t>(c.n));
    }
    CollisionGrid empty;
    EXPECT_EQ(empty.bucketMask, 0);
    EXPECT_EQ(empty.cellSize, 1);
}

TEST(CollisionGridTest, CandidatesFindEveryCloseLaterPointOnce) {
    std::vector<double> x, y;
    scatterPoints(5, 400, 300, 300, x, y);
    x.push_back(std::nan(""));  // goes to cell 0 and does not break the grid
    y.push_back(std::numeric_limits<double>::infinity());
    const double cellSize = 12;
    CollisionGrid grid;
    grid.rebuild(x, y, cellSize);
    for (int32_t k = 0; k < 400; ++k) {
        std::multiset<int32_t> offered;
        grid.candidates(k, x, y, [&](int32_t j) { offered.insert(j); });
        for (int32_t j : offered) {
            EXPECT_GT(j, k);
            EXPECT_EQ(offered.count(j), 1u);
        }
        for (int32_t j = k + 1; j < 400; ++j) {
            const auto uj = static_cast<size_t>(j), uk = static_cast<size_t>(k);
            if (std::hypot(x[uj] - x[uk], y[uj] - y[uk]) < cellSize) {
                EXPECT_EQ(offered.count(j), 1u) << k << " " << j;
            }
        }
    }
}

}  // namespace
}  // namespace daxel
