#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "DaxelCore/GraphLayout/GraphNavigation.hpp"
#include "GraphLayoutFixtures.hpp"

namespace daxel {
namespace {

using graphfixtures::link;
using graphfixtures::node;
using Positions = std::map<TypedID<Node>, GraphPoint>;
using IDs = std::set<TypedID<Node>>;

GraphPoint polar(double degrees, double distance) {
    const double a = degrees * std::numbers::pi / 180;
    return {std::cos(a) * distance, std::sin(a) * distance};
}

std::string nextName(const char* from, GraphDirection d, const Positions& positions, const IDs& neighbours) {
    const auto n = GraphNavigation::next(TypedID<Node>(from), d, positions, neighbours);
    return n ? n->rawValue : "-";
}

TEST(GraphNavigationTest, DirectionsAndRawValues) {
    EXPECT_EQ(GraphDirections::unitVector(GraphDirection::up), (GraphPoint{0, -1}));
    EXPECT_EQ(GraphDirections::fromRawValue("left"), GraphDirection::left);
    EXPECT_EQ(GraphDirections::fromRawValue("Left"), std::nullopt);
    EXPECT_EQ(GraphDirections::allCases.size(), 4u);
}

TEST(GraphNavigationTest, NextPicksTheBestInTheCone) {
    const TypedID<Node> o("o"), ahead("ahead"), slant("slant"), wide("wide"), other("other"), same("same"),
        twinA("twinA"), twinB("twinB");
    const Positions positions{{o, {0, 0}},           {ahead, {100, 0}},   {slant, polar(45, 40)},
                              {wide, polar(55, 10)}, {other, {0, -300}},  {same, {0, 0}},
                              {twinA, {0, 50}},      {twinB, {0, 50}}};
    const struct {
        const char* name;
        GraphDirection direction;
        IDs neighbours;
        const char* expected;
    } cases[] = {
        {"straight ahead beats 45° nearer", GraphDirection::right, {ahead, slant}, "ahead"},
        {"55° off is never chosen", GraphDirection::right, {wide}, "ahead"},  // falls back to all nodes
        {"no neighbour in the cone: all nodes", GraphDirection::up, {ahead}, "other"},
        {"the same position is never chosen", GraphDirection::left, {same}, "-"},
        {"equal scores: smaller id", GraphDirection::down, {twinB, twinA}, "twinA"},
    };
    for (const auto& c : cases) EXPECT_EQ(nextName("o", c.direction, positions, c.neighbours), c.expected) << c.name;
    EXPECT_EQ(nextName("ghost", GraphDirection::right, positions, {ahead}), "-");
    // The 45° candidate's score.
    const double angle = std::numbers::pi / 4;
    EXPECT_NEAR(40 * (2 * angle / 0.9424777960769379 + 1), 106.7, 0.05);
}

TEST(GraphNavigationTest, Nearest) {
    EXPECT_EQ(GraphNavigation::nearest({0, 0}, {}), std::nullopt);
    const Positions positions{{TypedID<Node>("b"), {3, 4}}, {TypedID<Node>("a"), {-5, 0}}, {TypedID<Node>("c"), {9, 9}}};
    EXPECT_EQ(GraphNavigation::nearest({0, 0}, positions), TypedID<Node>("a"));
    EXPECT_EQ(GraphNavigation::nearest({8, 8}, positions), TypedID<Node>("c"));
}

TEST(GraphSnapshotNeighborsTest, EitherDirectionAndSelfLoops) {
    GraphSnapshot s{{node("a"), node("b"), node("c")}, {link("1", "a", "b"), link("2", "c", "a")}, {}, false};
    EXPECT_EQ(s.neighbors(TypedID<Node>("a")), (IDs{TypedID<Node>("b"), TypedID<Node>("c")}));
    s.edges.push_back(link("3", "a", "a"));
    EXPECT_TRUE(s.neighbors(TypedID<Node>("a")).contains(TypedID<Node>("a")));
}

std::vector<std::string> nodeNames(const GraphSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& n : s.nodes) out.push_back(n.id.rawValue);
    return out;
}

TEST(GraphSnapshotMergingTest, BudgetRankingAndTruncation) {
    GraphSnapshot current{{node("a"), node("b"), node("c"), node("d"), node("e")}, {link("ab", "a", "b")},
                          {{TypedID<Node>("a"), 0}}, false};
    GraphSnapshot fetched{{node("z", 9), node("y", 1), node("a", 7)},
                          {link("az", "a", "z"), link("ay", "a", "y"), link("ab", "b", "a", "MENTIONS")},
                          {{TypedID<Node>("y"), 1}, {TypedID<Node>("z"), 2}, {TypedID<Node>("a"), 5}}, false};
    using Strings = std::vector<std::string>;
    const struct {
        int64_t maxNodes;
        Strings nodes;
        bool truncated;
        Strings edges;
    } cases[] = {
        {3, {"a", "b", "c", "d", "e"}, true, {"ab"}},
        {6, {"a", "b", "c", "d", "e", "y"}, true, {"ab", "ay"}},  // y is shallower than z
        {10, {"a", "b", "c", "d", "e", "y", "z"}, false, {"ab", "az", "ay"}},
    };
    for (const auto& c : cases) {
        const auto merged = current.merging(fetched, c.maxNodes);
        EXPECT_EQ(nodeNames(merged), c.nodes) << c.maxNodes;
        EXPECT_EQ(merged.truncated, c.truncated) << c.maxNodes;
        Strings edges;
        for (const auto& e : merged.edges) edges.push_back(e.id.rawValue);
        EXPECT_EQ(edges, c.edges) << c.maxNodes;
        EXPECT_EQ(merged.nodes[0].degree, 7);            // the fetched summary refreshes a known node
        EXPECT_EQ(merged.edges[0].from.rawValue, "a");   // a shared edge id is taken from this snapshot
        EXPECT_EQ(merged.depthByNode.at(TypedID<Node>("a")), 0);  // known depths stay
        EXPECT_EQ(merged.depthByNode.contains(TypedID<Node>("z")), c.maxNodes == 10);
    }
    // Ties in depth: higher degree, then smaller id.
    GraphSnapshot ties{{node("q", 1), node("p", 1), node("r", 5)}, {}, {}, false};
    EXPECT_EQ(nodeNames(GraphSnapshot{}.merging(ties, 2)), (Strings{"r", "p"}));
    // Only known nodes: summaries refresh, truncation follows the other snapshot.
    GraphSnapshot known{{node("b", 3)}, {}, {}, true};
    const auto refreshed = current.merging(known, 1);
    EXPECT_EQ(refreshed.nodes.size(), 5u);
    EXPECT_TRUE(refreshed.truncated);
    EXPECT_EQ(refreshed.nodes[1].degree, 3);
}

}  // namespace
}  // namespace daxel
