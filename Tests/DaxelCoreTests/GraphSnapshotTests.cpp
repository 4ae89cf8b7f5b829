#include <gtest/gtest.h>

#include <cmath>

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"
#include "RecordCodingCheck.hpp"

namespace daxel {
namespace {

GraphNodeSummary entity(const char* id, NodeKind kind = NodeKind::person, double updated = 0, bool verified = false,
                        double confidence = 0.9) {
    return GraphNodeSummary{TypedID<Node>(id), kind, id, confidence, 0, 0, Date(updated), verified};
}
GraphEdgeSummary relation(const char* id, const char* from, const char* to, EdgeKind kind = "WORKS_ON") {
    return GraphEdgeSummary{TypedID<Edge>(id), std::move(kind), TypedID<Node>(from), TypedID<Node>(to), 0.8};
}
GraphQuery overview(int64_t maxNodes = 100) { return GraphQuery{.maxNodes = maxNodes}; }
GraphQuery around(const char* focus, int64_t depth, int64_t maxNodes = 100) {
    return GraphQuery{.focus = TypedID<Node>(focus), .depth = depth, .maxNodes = maxNodes};
}
std::vector<std::string> ids(const GraphSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& n : s.nodes) out.push_back(n.id.rawValue);
    return out;
}

/// A chain a - b - c - d - e, with f hanging off a and a loop on b.
class GraphSnapshotTest : public ::testing::Test {
protected:
    std::vector<GraphNodeSummary> entities = {entity("a"), entity("b"), entity("c", NodeKind::project),
                                              entity("d"), entity("e"), entity("f", NodeKind::topic)};
    std::vector<GraphEdgeSummary> relations = {relation("ab", "a", "b"), relation("bc", "b", "c"),
                                               relation("cd", "c", "d", "MENTIONS"), relation("de", "d", "e"),
                                               relation("af", "a", "f"), relation("bb", "b", "b")};
    GraphSnapshot snapshot(const GraphQuery& q) { return makeGraphSnapshot(q, entities, relations); }
};

TEST_F(GraphSnapshotTest, EmptyAnswers) {
    GraphQuery noKinds = overview();
    noKinds.kinds = std::set<NodeKind>{};
    EXPECT_EQ(snapshot(noKinds), GraphSnapshot{});
    auto none = snapshot(overview(0));
    EXPECT_TRUE(none.nodes.empty());
    EXPECT_TRUE(none.truncated);
    EXPECT_TRUE(snapshot(overview(-3)).truncated);
    EXPECT_EQ(snapshot(around("nobody", 2)), GraphSnapshot{});
}

TEST_F(GraphSnapshotTest, DegreesRankingAndTruncationWithoutFocus) {
    auto all = snapshot(overview());
    // b: ab, bc and its loop twice; a: ab, af; c: bc, cd; d: cd, de; e and f: one each.
    EXPECT_EQ(ids(all), (std::vector<std::string>{"b", "a", "c", "d", "e", "f"}));
    EXPECT_EQ(all.nodes[0].degree, 4);
    EXPECT_FALSE(all.truncated);
    EXPECT_TRUE(all.depthByNode.empty());
    EXPECT_EQ(all.edges.size(), relations.size());

    auto top2 = snapshot(overview(2));
    EXPECT_EQ(ids(top2), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(top2.truncated);
    EXPECT_EQ(top2.edges.size(), 2u);  // ab and the loop on b

    // Ties: verified first, then the later update, then the identifier.
    entities = {entity("x", NodeKind::person, 5), entity("w", NodeKind::person, 9), entity("v", NodeKind::person, 5),
                entity("u", NodeKind::person, 1, true)};
    relations.clear();
    EXPECT_EQ(ids(snapshot(overview())), (std::vector<std::string>{"u", "w", "v", "x"}));

    auto one = snapshot(overview(1));
    EXPECT_TRUE(one.edges.empty());
}

TEST_F(GraphSnapshotTest, WalkFromTheFocus) {
    auto two = snapshot(around("c", 2));
    EXPECT_EQ(ids(two), (std::vector<std::string>{"c", "b", "d", "a", "e"}));
    EXPECT_EQ(two.depthByNode, (std::map<TypedID<Node>, int64_t>{{TypedID<Node>("c"), 0},
                                                                  {TypedID<Node>("b"), 1},
                                                                  {TypedID<Node>("d"), 1},
                                                                  {TypedID<Node>("a"), 2},
                                                                  {TypedID<Node>("e"), 2}}));
    EXPECT_FALSE(two.truncated);

    EXPECT_EQ(ids(snapshot(around("c", 7))), ids(snapshot(around("c", 3))));
    EXPECT_EQ(ids(snapshot(around("c", 3))).size(), 6u);
    EXPECT_EQ(ids(snapshot(around("c", -1))), (std::vector<std::string>{"c"}));

    // The budget of the walk is the limit when nothing is filtered.
    auto cut = snapshot(around("c", 3, 3));
    EXPECT_EQ(ids(cut), (std::vector<std::string>{"c", "b", "d"}));
    EXPECT_TRUE(cut.truncated);
}

TEST_F(GraphSnapshotTest, FiltersKeepTheFocus) {
    GraphQuery q = around("c", 1);
    q.kinds = std::set<NodeKind>{NodeKind::topic};
    auto focusOnly = snapshot(q);
    EXPECT_EQ(ids(focusOnly), (std::vector<std::string>{"c"}));
    EXPECT_EQ(focusOnly.depthByNode.at(TypedID<Node>("c")), 0);

    // A filter widens the walk's budget to three times the limit, so people found past entities
    // of other kinds still come back; the limit then cuts the answer.
    q = around("a", 3, 3);
    q.kinds = std::set<NodeKind>{NodeKind::person};
    auto people = snapshot(q);
    EXPECT_EQ(ids(people), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_FALSE(people.truncated);
    q.maxNodes = 2;
    people = snapshot(q);
    EXPECT_EQ(ids(people), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(people.truncated);

    q = overview();
    q.edgeKinds = std::set<EdgeKind>{"MENTIONS"};
    auto mentions = snapshot(q);
    EXPECT_EQ(ids(mentions).front(), "c");
    EXPECT_EQ(mentions.nodes[0].degree, 1);
    ASSERT_EQ(mentions.edges.size(), 1u);
    EXPECT_EQ(mentions.edges[0].id, TypedID<Edge>("cd"));

    q = around("b", 2);
    q.edgeKinds = std::set<EdgeKind>{};
    auto alone = snapshot(q);
    EXPECT_EQ(ids(alone), (std::vector<std::string>{"b"}));
    EXPECT_EQ(alone.nodes[0].degree, 0);
    EXPECT_TRUE(alone.edges.empty());
}

TEST_F(GraphSnapshotTest, ConfidenceAndTimeWindows) {
    entities = {entity("low", NodeKind::person, 10, false, 0.2), entity("high", NodeKind::person, 20, false, 0.9)};
    relations.clear();
    for (double nothing : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
        GraphQuery q = overview();
        q.minimumConfidence = nothing;
        EXPECT_EQ(snapshot(q).nodes.size(), 2u) << nothing;
    }
    GraphQuery q = overview();
    q.minimumConfidence = 0.5;
    EXPECT_EQ(ids(snapshot(q)), (std::vector<std::string>{"high"}));
    q = overview();
    q.updatedWithin = DateInterval{Date(5), 5};
    EXPECT_EQ(ids(snapshot(q)), (std::vector<std::string>{"low"}));  // both ends included
    EXPECT_EQ(snapshot(overview(10000)).nodes.size(), 2u);
}

TEST(GraphRecords, StoredForms) {
    testing::checkRecordCoding(GraphQuery{.depth = 1, .minimumConfidence = 0, .maxNodes = 1500},
                               R"({"depth":1,"maxNodes":1500,"minimumConfidence":0})");
    GraphQuery full{TypedID<Node>("n"), 2, std::set<NodeKind>{NodeKind::styleProfile}, std::set<EdgeKind>{"OWNS"},
                    DateInterval{Date(1), 2}, 0.5, 120};
    testing::checkRecordCoding(full,
                               R"({"depth":2,"edgeKinds":["OWNS"],"focus":"n","kinds":["style_profile"],)"
                               R"("maxNodes":120,"minimumConfidence":0.5,"updatedWithin":{"duration":2,"start":1}})",
                               {"focus", "kinds", "edgeKinds", "updatedWithin"});
    GraphLayout layout{{{TypedID<Node>("n"), GraphPoint{3, 4}}}, ScreenRect{3, 4, 0, 0}, true, 12};
    testing::checkRecordCoding(layout, R"({"bounds":{"height":0,"width":0,"x":3,"y":4},"isSettled":true,)"
                                       R"("iterations":12,"positions":["n",{"x":3,"y":4}]})");
    testing::expectDecodingFails<GraphLayout>(R"({"bounds":{"height":0,"width":0,"x":3,"y":4},"isSettled":true,)"
                                              R"("iterations":12,"positions":["n"]})",
                                              CodingError::Kind::dataCorrupted);
    GraphSnapshot snap{{entity("a")}, {relation("e", "a", "a")}, {{TypedID<Node>("a"), 0}}, false};
    EXPECT_EQ(testing::roundTrip(snap), snap);
    EXPECT_EQ(encodeToJSON(snap).find("depthByNode")->compact(), R"(["a",0])");
    ForceLayoutParameters params{60, 900, 0.04, 0.9, 400, 0.05, 24301};
    testing::checkRecordCoding(params, R"({"gravity":0.04,"linkDistance":60,"maxIterations":400,"repulsion":900,)"
                                       R"("seed":24301,"settleThreshold":0.05,"theta":0.9})");

    EXPECT_EQ((GraphPoint{-0.0, 1}), (GraphPoint{0, 1}));
    EXPECT_EQ(std::hash<GraphPoint>{}(GraphPoint{-0.0, 1}), std::hash<GraphPoint>{}(GraphPoint{0, 1}));
    EXPECT_EQ(boundsOf({}), ScreenRect{});
    EXPECT_EQ(boundsOf({{TypedID<Node>("a"), {3, 4}}}), (ScreenRect{3, 4, 0, 0}));
    EXPECT_EQ(boundsOf({{TypedID<Node>("a"), {3, 4}}, {TypedID<Node>("b"), {-1, 10}}}), (ScreenRect{-1, 4, 4, 6}));
}

}  // namespace
}  // namespace daxel
