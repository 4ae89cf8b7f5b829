#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DaxelCore/GraphLayout/GraphSpatialIndex.hpp"
#include "DaxelCore/GraphLayout/SeededGenerator.hpp"

namespace daxel {
namespace {

using Positions = std::map<TypedID<Node>, GraphPoint>;
using Radii = std::map<TypedID<Node>, double>;
const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

std::vector<std::string> entryIDs(const std::vector<GraphSpatialIndex::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id.rawValue);
    return out;
}

std::string hitName(const GraphSpatialIndex& index, GraphPoint p, double tolerance) {
    const auto hit = index.hitTest(p, tolerance);
    return hit ? hit->rawValue : "-";
}

TEST(GraphSpatialIndexTest, EmptyIndexAnswersNothing) {
    const GraphSpatialIndex index(Positions{}, Radii{});
    EXPECT_TRUE(index.isEmpty());
    EXPECT_EQ(index.cellSize(), 1);
    EXPECT_EQ(index.columns(), 0);
    EXPECT_TRUE(index.entries(ScreenRect{-1e9, -1e9, 2e9, 2e9}).empty());
    EXPECT_EQ(index.hitTest({0, 0}, 100), std::nullopt);
}

TEST(GraphSpatialIndexTest, GridShape) {
    const GraphSpatialIndex single(Positions{{TypedID<Node>("a"), {5, 5}}}, Radii{});
    EXPECT_EQ(single.entries()[0].radius, 4);  // no radius given
    EXPECT_EQ(single.cellSize(), 8);
    EXPECT_EQ(single.columns(), 1);
    EXPECT_EQ(single.rows(), 1);

    // 100 nodes on a 10 × 10 lattice over 1000 × 1000 (spans 999): about two nodes a cell.
    Positions lattice;
    Radii radii;
    for (int i = 0; i < 100; ++i) {
        const TypedID<Node> id("n" + std::to_string(i));
        lattice[id] = {(i % 10) * 111.0, (i / 10) * 111.0};
        radii[id] = 4;
    }
    const GraphSpatialIndex index(lattice, radii);
    EXPECT_NEAR(index.cellSize(), std::sqrt(2 * 999.0 * 999.0 / 100), 1e-9);
    EXPECT_NEAR(index.cellSize(), 141.3, 0.2);
    EXPECT_EQ(index.columns(), 8);
    EXPECT_EQ(index.rows(), 8);
    size_t stored = 0;
    for (const auto& cell : index.cells()) stored += cell.size();
    EXPECT_EQ(stored, 100u);

    // A wide node sets the floor; the grid never exceeds 4096 × 4096.
    const GraphSpatialIndex wide(Positions{{TypedID<Node>("a"), {0, 0}}, {TypedID<Node>("b"), {10, 0}}},
                                 Radii{{TypedID<Node>("a"), 30}});
    EXPECT_EQ(wide.cellSize(), 60);
    Positions line;
    for (int i = 0; i < 3; ++i) line[TypedID<Node>("l" + std::to_string(i))] = {i * 1e7, 0};
    const GraphSpatialIndex capped(line, Radii{});
    EXPECT_LE(capped.columns(), 4096);
}

TEST(GraphSpatialIndexTest, HitTests) {
    const GraphSpatialIndex single(Positions{{TypedID<Node>("a"), {5, 5}}}, Radii{{TypedID<Node>("a"), 4}});
    // Two overlapping discs: small "s" at (0, 0) radius 2, big "b" at (6, 0) radius 8; and two
    // nodes "p" and "q" whose rims are equally far from (100, 0).
    const GraphSpatialIndex pair(Positions{{TypedID<Node>("s"), {0, 0}},
                                           {TypedID<Node>("b"), {6, 0}},
                                           {TypedID<Node>("q"), {110, 0}},
                                           {TypedID<Node>("p"), {90, 0}}},
                                 Radii{{TypedID<Node>("s"), 2}, {TypedID<Node>("b"), 8}, {TypedID<Node>("q"), 4},
                                       {TypedID<Node>("p"), 4}});
    const struct {
        const GraphSpatialIndex* index;
        GraphPoint point;
        double tolerance;
        const char* hit;
    } cases[] = {
        {&single, {9, 5}, 0, "a"},      {&single, {9.5, 5}, 0, "-"},       {&single, {9.5, 5}, 1, "a"},
        {&single, {5, 5}, -3.9, "a"},   {&single, {5, 5}, -4.1, "-"},      {&single, {9.5, 5}, kNaN, "-"},
        {&single, {kNaN, 5}, 10, "-"},  {&single, {kInf, 5}, 10, "-"},     {&single, {5, 5}, kInf, "-"},
        {&pair, {1, 0}, 0, "b"},  // inside both; deeper in the big one although nearer the small centre
        {&pair, {100, 0}, 10, "p"},  // equal distance: the smaller id
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitName(*c.index, c.point, c.tolerance), c.hit) << c.point.x << "," << c.point.y << " " << c.tolerance;
}

TEST(GraphSpatialIndexTest, RectangleQueries) {
    const auto indexWith = [](double radius) {
        return GraphSpatialIndex(Positions{{TypedID<Node>("edge"), {12, 5}}, {TypedID<Node>("in"), {5, 5}},
                                           {TypedID<Node>("far"), {500, 500}}},
                                 Radii{{TypedID<Node>("edge"), radius}, {TypedID<Node>("in"), 1},
                                       {TypedID<Node>("far"), 1}});
    };
    using Strings = std::vector<std::string>;
    const struct {
        double radius;
        ScreenRect rect;
        Strings found;
    } cases[] = {
        {2, {0, 0, 10, 10}, {"edge", "in"}},
        {1.9, {0, 0, 10, 10}, {"in"}},
        {1.9, {-1e9, -1e9, 2e9, 2e9}, {"edge", "in", "far"}},
        {1.9, {kNaN, 0, 10, 10}, {}},
        {1.9, {0, 0, kInf, 10}, {}},
        {1.9, {0, 0, -10, 10}, {}},
        {1.9, {1e300, 1e300, 1, 1}, {}},
    };
    for (const auto& c : cases) {
        auto found = entryIDs(indexWith(c.radius).entries(c.rect));
        std::sort(found.begin(), found.end());
        Strings expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.radius << " " << c.rect.x << "," << c.rect.width;
    }
}

TEST(GraphSpatialIndexTest, NonFiniteNodesStayOutOfTheGrid) {
    const GraphSpatialIndex index(Positions{{TypedID<Node>("a"), {kNaN, 0}},
                                            {TypedID<Node>("b"), {kInf, 3}},
                                            {TypedID<Node>("c"), {4, 4}},
                                            {TypedID<Node>("d"), {1e300, 0}},
                                            {TypedID<Node>("e"), {8, 8}}},
                                  Radii{{TypedID<Node>("c"), kInf}, {TypedID<Node>("e"), kNaN}});
    EXPECT_EQ(index.entries().size(), 5u);
    EXPECT_EQ(hitName(index, {1e300, 0}, 1), "d");
    EXPECT_EQ(hitName(index, {4, 4}, 1), "-");
    EXPECT_EQ(hitName(index, {8, 8}, 1), "-");
    EXPECT_EQ(entryIDs(index.entries(ScreenRect{-1e308, -1e308, 1.7e308, 1.7e308})), std::vector<std::string>{"d"});
}

TEST(GraphSpatialIndexTest, QueriesAgreeWithALinearScan) {
    SeededGenerator g(24301);
    Positions positions;
    Radii radii;
    for (int i = 0; i < 300; ++i) {
        const TypedID<Node> id("n" + std::to_string(i));
        positions[id] = {g.unit() * 800 - 400, g.unit() * 600 - 300};
        radii[id] = 4 + g.unit() * 10;
    }
    const GraphSpatialIndex index(positions, radii);
    for (int q = 0; q < 200; ++q) {
        const GraphPoint p{g.unit() * 900 - 450, g.unit() * 700 - 350};
        std::optional<TypedID<Node>> best;
        double bestD = 0;
        for (const auto& [id, at] : positions) {
            const double d = std::hypot(at.x - p.x, at.y - p.y) - radii[id];
            if (d <= 4 && (!best || d < bestD)) {
                best = id;
                bestD = d;
            }
        }
        ASSERT_EQ(index.hitTest(p, 4), best) << q;
        const ScreenRect rect{p.x, p.y, g.unit() * 200, g.unit() * 200};
        size_t expected = 0;
        for (const auto& [id, at] : positions) {
            const double r = radii[id];
            expected += rect.x <= at.x + r && at.x - r <= rect.maxX() && rect.y <= at.y + r && at.y - r <= rect.maxY();
        }
        ASSERT_EQ(index.entries(rect).size(), expected) << q;
    }
}

TEST(GraphCullingTest, SegmentIntersects) {
    const ScreenRect box{0, 0, 10, 10};
    const struct {
        GraphPoint a, b;
        bool meets;
    } cases[] = {
        {{-5, 5}, {15, 5}, true},   {{8, -4}, {14, 2}, false},  {{-1, 11}, {11, -1}, true},
        {{-5, -5}, {-1, 20}, false}, {{2, 2}, {3, 3}, true},    {{10, 10}, {20, 20}, true},
        {{-5, 0}, {-0.1, 0}, false}, {{5, -5}, {5, 15}, true},  {{-2, 0}, {0, -2}, false},
        {{-1, 1}, {1, -1}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphCulling::segmentIntersects(c.a, c.b, box), c.meets) << c.a.x << "," << c.a.y << " " << c.b.x
                                                                           << "," << c.b.y;
}

TEST(GraphCullingTest, VisibleEdgesNeedBothEndsAndAMeetingSegment) {
    const Positions positions{{TypedID<Node>("a"), {1, 1}}, {TypedID<Node>("b"), {5, 5}},
                              {TypedID<Node>("c"), {50, 50}}, {TypedID<Node>("d"), {60, 50}}};
    auto edge = [](const char* from, const char* to) {
        return GraphEdgeSummary{TypedID<Edge>("e"), EdgeKind("RELATED_TO"), TypedID<Node>(from), TypedID<Node>(to), 1};
    };
    const std::vector<GraphEdgeSummary> edges{edge("a", "b"), edge("c", "d"), edge("a", "ghost"), edge("a", "c")};
    EXPECT_EQ(GraphCulling::visibleEdges(edges, positions, ScreenRect{0, 0, 10, 10}), (std::vector<int64_t>{0, 3}));
}

}  // namespace
}  // namespace daxel
