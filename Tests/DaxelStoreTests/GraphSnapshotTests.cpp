#include <gtest/gtest.h>

#include <cmath>

#include "DaxelStore/Database/RowCoding.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::openFileStore;
using testing::TempFolder;

class StoreGraphSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite"); }
    void node(const std::string& id, const std::string& kind = "person", double updatedAt = 10, bool verified = false,
              double confidence = 0.8) {
        store->write([&](Database& db) {
            db.execute(
                "INSERT INTO nodes (id, kind, name, normalized_name, layer, confidence, is_user_verified, "
                "provenance_json, created_at, updated_at) VALUES (?, ?, ?, ?, 'extracted', ?, ?, ?, ?, ?)",
                {id, kind, "Name " + id, id, confidence, verified, JSONColumn::encode(ProvenanceHeader{}), Date(1),
                 Date(updatedAt)});
        });
    }
    void edge(const std::string& id, const std::string& from, const std::string& to, double confidence = 0.5,
              const std::string& kind = "MENTIONS") {
        store->write([&](Database& db) {
            db.execute(
                "INSERT INTO edges (id, kind, from_node_id, to_node_id, layer, confidence, provenance_json, "
                "created_at, updated_at) VALUES (?, ?, ?, ?, 'extracted', ?, ?, ?, ?)",
                {id, kind, from, to, confidence, JSONColumn::encode(ProvenanceHeader{}), Date(1), Date(1)});
        });
    }
    static std::vector<std::string> nodeIDs(const GraphSnapshot& s) {
        std::vector<std::string> out;
        for (const auto& n : s.nodes) out.push_back(n.id.rawValue);
        return out;
    }
    static std::vector<std::string> edgeIDs(const GraphSnapshot& s) {
        std::vector<std::string> out;
        for (const auto& e : s.edges) out.push_back(e.id.rawValue);
        return out;
    }
    static GraphQuery around(const std::string& focus, int64_t depth, int64_t maxNodes = 100) {
        GraphQuery q;
        q.focus = TypedID<Node>(focus);
        q.depth = depth;
        q.maxNodes = maxNodes;
        return q;
    }
    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(StoreGraphSnapshotTest, EmptyAnswersAndLimitsAtTheEdges) {
    EXPECT_EQ(store->graph(GraphQuery{.maxNodes = 10}), GraphSnapshot{});
    EXPECT_EQ(store->graph(around("ghost", 2)), GraphSnapshot{});
    node("a");
    EXPECT_EQ(store->graph(GraphQuery{.maxNodes = 0}), (GraphSnapshot{{}, {}, {}, true}));
    EXPECT_EQ(store->graph(GraphQuery{.kinds = std::set<NodeKind>{}, .maxNodes = 10}), GraphSnapshot{});
    EXPECT_EQ(store->graph(around("ghost", 2)), GraphSnapshot{});
    EXPECT_EQ(nodeIDs(store->graph(GraphQuery{.maxNodes = 10000})), (std::vector<std::string>{"a"}));
}

TEST_F(StoreGraphSnapshotTest, TheBestConnectedNodesRankByDegreeVerificationRecencyAndId) {
    node("hub");
    node("verified", "person", 10, true);
    node("newer", "person", 20);
    node("b");
    node("a");
    node("odd", "creature");  // an unknown kind is left out
    node("loop");
    edge("e1", "hub", "a");
    edge("e2", "hub", "b");
    edge("e3", "loop", "loop", 0.9, "mentions");  // a self-edge counts twice
    const auto all = store->graph(GraphQuery{.maxNodes = 10});
    EXPECT_EQ(nodeIDs(all), (std::vector<std::string>{"hub", "loop", "a", "b", "verified", "newer"}));
    EXPECT_EQ(all.nodes[0].degree, 2);
    EXPECT_EQ(all.nodes[1].degree, 2);
    EXPECT_FALSE(all.truncated);
    EXPECT_TRUE(all.depthByNode.empty());
    EXPECT_EQ(edgeIDs(all), (std::vector<std::string>{"e3", "e1", "e2"}));  // strongest first
    EXPECT_EQ(all.edges[0].kind.rawValue(), "MENTIONS");

    const auto six = store->graph(GraphQuery{.maxNodes = 6});  // exactly the qualifying six
    EXPECT_FALSE(six.truncated);
    const auto five = store->graph(GraphQuery{.maxNodes = 5});
    EXPECT_EQ(nodeIDs(five), (std::vector<std::string>{"hub", "loop", "a", "b", "verified"}));
    EXPECT_TRUE(five.truncated);

    GraphQuery noKinds{.edgeKinds = std::set<EdgeKind>{}, .maxNodes = 10};
    const auto plain = store->graph(noKinds);
    for (const auto& n : plain.nodes) EXPECT_EQ(n.degree, 0);
    EXPECT_TRUE(plain.edges.empty());

    GraphQuery filtered{.minimumConfidence = NAN, .maxNodes = 10};
    EXPECT_EQ(nodeIDs(store->graph(filtered)), nodeIDs(all));
}

TEST_F(StoreGraphSnapshotTest, AFocusGivesItsNeighbourhoodByDepthThenRank) {
    // focus - near1 - far (depth 2) - farther (depth 3) - beyond (depth 4); near2 joins focus.
    node("focus", "project");
    for (const char* id : {"near1", "near2", "far", "farther", "beyond", "elsewhere"}) node(id);
    edge("f-n1", "focus", "near1", 0.9);
    edge("n2-f", "near2", "focus", 0.4);
    edge("n1-far", "near1", "far", 0.9);
    edge("far-farther", "far", "farther");
    edge("farther-beyond", "farther", "beyond");
    for (const char* id : {"x1", "x2", "x3"}) edge(std::string("far-") + id, "far", "elsewhere", 0.1, id);

    const auto s = store->graph(around("focus", 5));  // depth 5 acts as 3
    EXPECT_EQ(nodeIDs(s), (std::vector<std::string>{"focus", "near1", "near2", "far", "elsewhere", "farther"}));
    EXPECT_EQ(s.depthByNode, (std::map<TypedID<Node>, int64_t>{{TypedID<Node>("focus"), 0},
                                                               {TypedID<Node>("near1"), 1},
                                                               {TypedID<Node>("near2"), 1},
                                                               {TypedID<Node>("far"), 2},
                                                               {TypedID<Node>("farther"), 3},
                                                               {TypedID<Node>("elsewhere"), 3}}));
    EXPECT_FALSE(s.truncated);
    // The far node has the highest degree but comes after every depth-1 node.
    EXPECT_GT(s.nodes[3].degree, s.nodes[1].degree);

    const auto alone = store->graph(around("focus", -1));
    EXPECT_EQ(nodeIDs(alone), (std::vector<std::string>{"focus"}));
    EXPECT_TRUE(alone.edges.empty());

    GraphQuery people = around("focus", 1);
    people.kinds = std::set<NodeKind>{NodeKind::person};
    EXPECT_EQ(nodeIDs(store->graph(people)), (std::vector<std::string>{"focus", "near1", "near2"}));
    people.kinds = std::set<NodeKind>{NodeKind::topic};
    EXPECT_EQ(nodeIDs(store->graph(people)), (std::vector<std::string>{"focus"}));

    GraphQuery noEdges = around("focus", 3);
    noEdges.edgeKinds = std::set<EdgeKind>{};
    EXPECT_EQ(nodeIDs(store->graph(noEdges)), (std::vector<std::string>{"focus"}));

    // The budget stops the walk at the strongest neighbours.
    const auto two = store->graph(around("focus", 3, 2));
    EXPECT_EQ(nodeIDs(two), (std::vector<std::string>{"focus", "near1"}));
    EXPECT_TRUE(two.truncated);
    EXPECT_EQ(edgeIDs(two), (std::vector<std::string>{"f-n1"}));  // edges to nodes left out are not returned
}

}  // namespace
}  // namespace daxel
