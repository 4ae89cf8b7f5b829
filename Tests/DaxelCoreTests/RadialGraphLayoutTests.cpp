#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "DaxelCore/GraphLayout/RadialGraphLayout.hpp"

namespace daxel {
namespace {

struct RadialEntry {
    std::string id;
    std::string name;
    std::optional<int64_t> depth;  ///< none: no entry in the depth map
};

GraphNeighborhood radialNeighbourhood(const std::vector<RadialEntry>& entries) {
    GraphNeighborhood n;
    for (const auto& e : entries) {
        Node node;
        node.id = TypedID<Node>(e.id);
        node.name = e.name;
        n.nodes.push_back(node);
        if (e.depth) n.depthByNode[node.id] = *e.depth;
    }
    return n;
}

struct RadialExpected {
    std::string id;
    int64_t depth;
    double radius;
    double angle;  ///< in degrees, clockwise from the positive x axis, y downward; ignored at radius 0
};

struct RadialCase {
    const char* name;
    std::vector<RadialEntry> nodes;
    RadialGraphLayout::Size size;
    std::optional<double> spacing;
    std::vector<RadialExpected> expected;
};

double radialDegrees(double radians) {
    double d = radians * 180 / std::numbers::pi;
    while (d < -90 - 1e-9) d += 360;
    while (d >= 270 - 1e-9) d -= 360;
    return d;
}

TEST(RadialGraphLayout, placesEachRingByNameFromItsStartAngleAtItsRadius) {
    const double s400 = 172.0 / 3;  // 400 × 400, rings up to 3
    const std::vector<RadialCase> cases = {
        {"empty", {}, {400, 400}, std::nullopt, {}},
        {"focus only", {{"f", "Focus", 0}}, {400, 400}, std::nullopt, {{"f", 0, 0, 0}}},
        {"missing focus stays off the centre",
         {{"a", "a", 1}, {"b", "b", 1}},
         {200, 200}, std::nullopt,
         {{"a", 1, 72, -90}, {"b", 1, 72, 90}}},
        {"b, A, C on ring 1",
         {{"f", "Focus", 0}, {"b", "b", 1}, {"A", "A", 1}, {"C", "C", 1}},
         {200, 200}, std::nullopt,
         {{"f", 0, 0, 0}, {"A", 1, 72, -90}, {"b", 1, 72, 30}, {"C", 1, 72, 150}}},
        {"a single node on an odd ring is straight up",
         {{"f", "F", 0}, {"x", "x", 3}}, {400, 400}, std::nullopt, {{"f", 0, 0, 0}, {"x", 3, 172, -90}}},
        {"a single node on an even ring is straight down",
         {{"f", "F", 0}, {"x", "x", 2}}, {400, 400}, std::nullopt, {{"f", 0, 0, 0}, {"x", 2, 172, 90}}},
        {"ring 2 of four starts half a step on",
         {{"w", "w", 2}, {"x", "x", 2}, {"y", "y", 2}, {"z", "z", 2}},
         {400, 400}, 50.0,
         {{"w", 2, 100, -45}, {"x", 2, 100, 45}, {"y", 2, 100, 135}, {"z", 2, 100, 225}}},
        {"names equal but for case go by identifier",
         {{"n2", "Nora", 1}, {"n1", "nora", 1}}, {200, 200}, std::nullopt,
         {{"n1", 1, 72, -90}, {"n2", 1, 72, 90}}},
        {"canonically equivalent names go by identifier, after \"cafz\" by code point",
         {{"e2", "Caf\u00e9", 1}, {"e1", "Cafe\u0301", 1}, {"e0", "Cafz", 1}}, {200, 200}, std::nullopt,
         {{"e0", 1, 72, -90}, {"e1", 1, 72, 30}, {"e2", 1, 72, 150}}},
        {"no depth and depths below 1 go to ring 1",
         {{"f", "F", 0}, {"a", "a", std::nullopt}, {"b", "b", 0}, {"c", "c", -4}}, {200, 200}, std::nullopt,
         {{"f", 0, 0, 0}, {"a", 1, 72, -90}, {"b", 1, 72, 30}, {"c", 1, 72, 150}}},
        {"400 × 400 to ring 3",
         {{"f", "F", 0}, {"a", "a", 1}, {"b", "b", 2}, {"c", "c", 3}}, {400, 400}, std::nullopt,
         {{"f", 0, 0, 0}, {"a", 1, s400, -90}, {"b", 2, 2 * s400, 90}, {"c", 3, 172, -90}}},
        {"the shorter side decides",
         {{"a", "a", 1}}, {400, 100}, std::nullopt, {{"a", 1, 22, -90}}},
        {"40 × 40 collapses every ring",
         {{"f", "F", 0}, {"a", "a", 1}, {"b", "b", 2}}, {40, 40}, std::nullopt,
         {{"f", 0, 0, 0}, {"a", 1, 0, 0}, {"b", 2, 0, 0}}},
        {"spacing 50 is used as given, beyond the edges",
         {{"a", "a", 2}}, {40, 40}, 50.0, {{"a", 2, 100, 90}}},
        {"a zero spacing is used too", {{"a", "a", 1}}, {400, 400}, 0.0, {{"a", 1, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placements = RadialGraphLayout::layout(radialNeighbourhood(c.nodes), TypedID<Node>("f"), c.size, c.spacing);
        ASSERT_EQ(placements.size(), c.expected.size());
        const GraphPoint centre{c.size.width / 2, c.size.height / 2};
        for (const auto& e : c.expected) {
            SCOPED_TRACE(e.id);
            auto it = placements.find(TypedID<Node>(e.id));
            ASSERT_NE(it, placements.end());
            EXPECT_EQ(it->second.nodeID, TypedID<Node>(e.id));
            EXPECT_EQ(it->second.depth, e.depth);
            const double dx = it->second.position.x - centre.x, dy = it->second.position.y - centre.y;
            EXPECT_NEAR(std::hypot(dx, dy), e.radius, 1e-9);
            if (e.radius > 0) {
                EXPECT_NEAR(radialDegrees(std::atan2(dy, dx)), e.angle, 1e-9);
            }
        }
    }
}

TEST(RadialGraphLayout, aRepeatedIdentifierKeepsItsLaterPlacementAndStillTakesASlot) {
    // "a" twice on ring 1 (three slots): the later, deeper copy wins.
    auto n = radialNeighbourhood({{"a", "a", 1}, {"b", "b", 1}});
    Node again;
    again.id = TypedID<Node>("a");
    again.name = "zz";
    n.nodes.push_back(again);
    const auto placements = RadialGraphLayout::layout(n, TypedID<Node>("f"), {200, 200});
    ASSERT_EQ(placements.size(), 2u);
    const auto& a = placements.at(TypedID<Node>("a"));
    EXPECT_EQ(a.depth, 1);
    // Sorted a, b, zz: the later "a" is the third slot, at 150°.
    EXPECT_NEAR(radialDegrees(std::atan2(a.position.y - 100, a.position.x - 100)), 150, 1e-9);
    const auto& b = placements.at(TypedID<Node>("b"));
    EXPECT_NEAR(radialDegrees(std::atan2(b.position.y - 100, b.position.x - 100)), 30, 1e-9);
}

TEST(RadialGraphLayout, theSameArgumentsGiveTheSamePlacements) {
    const auto n = radialNeighbourhood({{"f", "F", 0}, {"a", "Ä", 1}, {"b", "b", 2}, {"c", "c", 2}, {"d", "d", 3}});
    EXPECT_EQ(RadialGraphLayout::layout(n, TypedID<Node>("f"), {320, 260}),
              RadialGraphLayout::layout(n, TypedID<Node>("f"), {320, 260}));
}

}  // namespace
}  // namespace daxel
