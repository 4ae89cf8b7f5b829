#include <gtest/gtest.h>

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "GraphTestSupport.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::openFileStore;
using testing::makeEdge;
using testing::makeNode;
using testing::ref;
using testing::TempFolder;

std::vector<std::string> idsOf(const std::vector<Node>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n.id.rawValue);
    return out;
}

std::vector<std::string> idsOf(const std::vector<Edge>& edges) {
    std::vector<std::string> out;
    for (const auto& e : edges) out.push_back(e.id.rawValue);
    return out;
}

class GraphStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<FixedWallClock>(Date(1000));
        store = openFileStore(tmp / "daxel.sqlite", clock);
        testing::insertSources(*store, {"s1", "s2", "s3"});
    }
    int64_t count(const std::string& sql, const StatementArguments& args = {}) {
        return store->read([&](Database& db) { return db.fetchInt64(sql, args).value_or(-1); });
    }
    void execute(const std::string& sql) {
        store->write([&](Database& db) { db.executeScript(sql); });
    }
    void addEmbedding(const std::string& nodeID) {
        execute("INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, content_hash, updated_at) "
                "VALUES ('node', '" + nodeID + "', 'm', 1, x'0000803f', 'h', '2024-01-01 00:00:00.000')");
    }
    int64_t embeddings(const std::string& nodeID) {
        return count("SELECT COUNT(*) FROM embeddings WHERE target_type = 'node' AND target_id = ?", {nodeID});
    }
    int64_t evidence(EvidenceOwner owner, const std::string& id) {
        return store->read([&](Database& db) { return EvidenceTable::count(owner, id, db); });
    }
    std::unique_ptr<SQLiteMemoryStore> readOnlyStore() {
        return std::make_unique<SQLiteMemoryStore>(StoreLocation::file(tmp / "daxel.sqlite"), true, clock);
    }

    TempFolder tmp;
    std::shared_ptr<FixedWallClock> clock;
    std::unique_ptr<SQLiteMemoryStore> store;
};

// MARK: - Nodes

TEST_F(GraphStoreTest, UpsertTrimsTheNameAndKeepsTheFirstCreationTime) {
    Node blank = makeNode("n0", " \n\t ");
    EXPECT_EQ(captureDaxelError([&] { store->upsertNode(blank); }), DaxelError::invalidInput("A node needs a name."));
    EXPECT_EQ(captureDaxelError([&] { readOnlyStore()->upsertNode(blank); }),
              DaxelError::invalidInput("A node needs a name."));
    EXPECT_EQ(captureDaxelError([&] { readOnlyStore()->upsertNode(makeNode("n1", "Ada")); }),
              DaxelError::storage("The database is open read-only."));

    Node stored = store->upsertNode(makeNode("n1", "  Ada Lovelace \n", 100));
    EXPECT_EQ(stored.name, "Ada Lovelace");
    Node later = makeNode("n1", "Ada Lovelace", 500);
    later.confidence = Confidence(0.9);
    stored = store->upsertNode(later);
    EXPECT_EQ(stored.createdAt, Date(100));
    EXPECT_EQ(stored.updatedAt, Date(500));
    EXPECT_EQ(stored.confidence, Confidence(0.9));
    EXPECT_EQ(store->node(TypedID<Node>("n1")), stored);
}

TEST_F(GraphStoreTest, UpsertDropsVectorsOnlyWhenTheEmbeddedTextChanges) {
    store->upsertNode(makeNode("n1", "Ada"));
    addEmbedding("n1");
    Node same = makeNode("n1", "Ada", 200);
    same.confidence = Confidence(0.9);
    same.attributes = {{"role", "analyst"}};
    store->upsertNode(same);
    EXPECT_EQ(embeddings("n1"), 1) << "confidence and attributes are not embedded";
    same.aliases = {"Countess"};
    store->upsertNode(same);
    EXPECT_EQ(embeddings("n1"), 0);
}

TEST_F(GraphStoreTest, FindNodesByExactNameOrAlias) {
    Node cafe = makeNode("cafe", "Café du Monde");
    cafe.kind = NodeKind::organization;
    Node bob = makeNode("bob", "Robert Smith");
    bob.aliases = {"Bobby  Smith"};
    bob.confidence = Confidence(0.9);
    Node bobVerified = makeNode("bob2", "Bobby Smith");
    bobVerified.confidence = Confidence(0.2);
    bobVerified.isUserVerified = true;
    for (const auto& n : {cafe, bob, bobVerified}) store->upsertNode(n);

    struct Case {
        const char* name;
        std::optional<NodeKind> kind;
        std::vector<std::string> expected;
    } cases[] = {
        {"  CAFE   du monde ", std::nullopt, {"cafe"}},
        {"cafe du monde", NodeKind::organization, {"cafe"}},
        {"cafe du monde", NodeKind::person, {}},
        {"Café", std::nullopt, {}},
        {"   ", std::nullopt, {}},
        {"bobby smith", std::nullopt, {"bob2", "bob"}},
        {"robert smith", std::nullopt, {"bob"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(store->findNodes(c.name, c.kind)), c.expected) << c.name;
}

TEST_F(GraphStoreTest, PagesAndCountsNodesByKindPrefixAndTime) {
    Node a = makeNode("a", "Anna_Lee", 100);
    Node b = makeNode("b", "Annaxlee", 300);
    Node c = makeNode("c", "Bea", 200);
    c.aliases = {"Anna_Lou"};
    Node d = makeNode("d", "Dora", 400);
    d.kind = NodeKind::project;
    for (const auto& n : {a, b, c, d}) store->upsertNode(n);

    auto page = [&](std::optional<std::set<NodeKind>> kinds, std::optional<std::string> prefix, int64_t limit,
                    int64_t offset) {
        const NodeQuery query{std::move(kinds), std::move(prefix), limit, offset};
        auto ids = idsOf(store->nodes(query));
        // The count of each page is the number of nodes on it, without reading them.
        EXPECT_EQ(store->countNodes(query), static_cast<int64_t>(ids.size()));
        return ids;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(page(std::nullopt, std::nullopt, 0, 0), V{});
    EXPECT_EQ(page(std::set<NodeKind>{}, std::nullopt, 10, 0), V{});
    EXPECT_EQ(page(std::nullopt, std::nullopt, 10, -3), (V{"d", "b", "c", "a"}));
    EXPECT_EQ(page(std::nullopt, "   ", 2, 1), (V{"b", "c"}));
    EXPECT_EQ(page(std::set<NodeKind>{NodeKind::project, NodeKind::organization}, std::nullopt, 10, 0), V{"d"});
    // The underscore is taken literally; aliases match too, in name order.
    EXPECT_EQ(page(std::nullopt, "ANNA_", 10, 0), (V{"a", "c"}));
    EXPECT_EQ(page(std::nullopt, "anna", 10, 0), (V{"a", "b", "c"}));
    EXPECT_EQ(page(std::nullopt, "anna", 1, 1), V{"b"});
    EXPECT_EQ(page(std::set<NodeKind>{NodeKind::person}, "an%", 10, 0), V{});
    EXPECT_EQ(page(std::set<NodeKind>{NodeKind::person}, std::nullopt, 2, 0), (V{"b", "c"}));
    EXPECT_EQ(page(std::nullopt, std::nullopt, 10, 3), V{"a"});
    EXPECT_EQ(page(std::nullopt, std::nullopt, 10, 4), V{});
}

TEST_F(GraphStoreTest, DeletingANodeTakesItsEdgesEvidenceAndIndexRow) {
    EXPECT_EQ(captureDaxelError([&] { store->deleteNode(TypedID<Node>("ghost")); }),
              DaxelError::notFound("node", "ghost"));
    Node a = makeNode("a", "Ada");
    a.provenance.evidence = {ref("s1")};
    for (const auto& n : {a, makeNode("b", "Bea"), makeNode("c", "Cid")}) store->upsertNode(n);
    store->setNodeSummary("Summary", {ref("s2")}, TypedID<Node>("a"));
    Edge ab = makeEdge("ab", "a", "b", "KNOWS");
    ab.provenance.evidence = {ref("s1")};
    store->upsertEdge(ab);
    store->upsertEdge(makeEdge("ca", "c", "a", "KNOWS"));
    store->upsertEdge(makeEdge("bc", "b", "c", "KNOWS"));
    addEmbedding("a");

    store->deleteNode(TypedID<Node>("a"));
    EXPECT_EQ(store->node(TypedID<Node>("a")), std::nullopt);
    EXPECT_EQ(idsOf(store->edges(TypedID<Node>("b"), EdgeDirection::both, std::nullopt)), std::vector<std::string>{"bc"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM evidence_refs"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes_fts WHERE node_id = 'a'"), 0);
    EXPECT_EQ(embeddings("a"), 0);
    EXPECT_TRUE(store->searchText(TextSearchQuery{"Ada", SearchFilters::unfiltered(), 10}).empty());
}

// MARK: - Summaries

TEST_F(GraphStoreTest, SummaryReplacesItsEvidenceAndNeverMovesTimeBack) {
    EXPECT_EQ(captureDaxelError([&] { store->setNodeSummary("x", {}, TypedID<Node>("ghost")); }),
              DaxelError::notFound("node", "ghost"));
    store->upsertNode(makeNode("a", "Ada", 100));
    addEmbedding("a");
    clock->set(Date(50));
    Node stored = store->setNodeSummary("  Mathematician ", {ref("s1", "q"), ref("gone"), ref("s1", "q"), ref("s2")},
                                        TypedID<Node>("a"));
    EXPECT_EQ(stored.summary, "  Mathematician ");
    EXPECT_EQ(stored.updatedAt, Date(100));
    EXPECT_EQ(evidence(EvidenceOwner::summary, "a"), 2);
    EXPECT_EQ(embeddings("a"), 0);

    addEmbedding("a");
    clock->set(Date(700));
    stored = store->setNodeSummary("  Mathematician ", {}, TypedID<Node>("a"));
    EXPECT_EQ(stored.updatedAt, Date(700));
    EXPECT_EQ(evidence(EvidenceOwner::summary, "a"), 0);
    EXPECT_EQ(embeddings("a"), 1) << "the embedded text did not change";
}

// MARK: - Edges

TEST_F(GraphStoreTest, EdgeArgumentsAndMissingEndsAreRefused) {
    EXPECT_EQ(captureDaxelError([&] { readOnlyStore()->upsertEdge(makeEdge("e", "a", "a", "KNOWS")); }),
              DaxelError::invalidInput("An edge cannot connect a node to itself."));
    EXPECT_EQ(captureDaxelError([&] { store->upsertEdge(makeEdge("e", "x", "y", "KNOWS")); }),
              DaxelError::notFound("node", "x"));
    store->upsertNode(makeNode("x", "X"));
    EXPECT_EQ(captureDaxelError([&] { store->upsertEdge(makeEdge("e", "x", "y", "KNOWS")); }),
              DaxelError::notFound("node", "y"));
    EXPECT_EQ(captureDaxelError([&] { store->deleteEdge(TypedID<Edge>("e")); }), DaxelError::notFound("edge", "e"));
}

TEST_F(GraphStoreTest, ARepeatedRelationFoldsIntoTheStoredEdge) {
    for (const auto& n : {makeNode("a", "A"), makeNode("b", "B")}) store->upsertNode(n);
    Edge first = makeEdge("e1", "a", "b", "WORKS_ON", 0.4, 100);
    first.layer = MemoryLayer::inferred;
    first.validFrom = Date(20);
    first.provenance.evidence = {ref("s1")};
    store->upsertEdge(first);
    Edge second = makeEdge("e2", "a", "b", "WORKS_ON", 0.8, 300);
    second.validFrom = Date(40);
    second.validTo = Date(90);
    second.provenance.evidence = {ref("s1"), ref("s2")};
    Edge stored = store->upsertEdge(second);

    EXPECT_EQ(stored.id, TypedID<Edge>("e1"));
    EXPECT_EQ(stored.confidence, Confidence(0.8));
    EXPECT_EQ(stored.layer, MemoryLayer::extracted);
    EXPECT_EQ(stored.validFrom, Date(20));
    EXPECT_EQ(stored.validTo, Date(90));
    EXPECT_EQ(stored.createdAt, Date(100));
    EXPECT_EQ(stored.updatedAt, Date(1000));
    EXPECT_EQ(stored.provenance.evidence, (std::vector<EvidenceRef>{ref("s1"), ref("s2")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM edges"), 1);

    Edge inferred = makeEdge("e3", "a", "b", "WORKS_ON", 0.1);
    inferred.layer = MemoryLayer::inferred;
    EXPECT_EQ(store->upsertEdge(inferred).layer, MemoryLayer::extracted);
}

TEST_F(GraphStoreTest, AnIDThatNamesAnotherRelationIsNeverRewrittenOrDropped) {
    for (const auto& n : {makeNode("a", "A"), makeNode("b", "B"), makeNode("c", "C")}) store->upsertNode(n);
    Edge ab = makeEdge("ab", "a", "b", "KNOWS");
    ab.provenance.evidence = {ref("s1")};
    store->upsertEdge(ab);
    store->upsertEdge(makeEdge("bc", "b", "c", "KNOWS"));
    const Edge storedAB = *store->read([](Database& db) { return EdgeRows::fetchOne("ab", db); });

    // The same id for a relation that is not stored yet: refused, nothing changes.
    Edge rekinded = makeEdge("ab", "a", "b", "MENTIONS");
    EXPECT_EQ(captureDaxelError([&] { store->upsertEdge(rekinded); }),
              DaxelError::invalidInput("Edge ab already names another relation."));
    EXPECT_EQ(count("SELECT COUNT(*) FROM edges"), 2);

    // The same id for a stored relation of other ends: folded into that one, "ab" kept whole.
    Edge moved = makeEdge("ab", "b", "c", "KNOWS", 0.9);
    moved.provenance.evidence = {ref("s2")};
    Edge stored = store->upsertEdge(moved);
    EXPECT_EQ(stored.id, TypedID<Edge>("bc"));
    EXPECT_EQ(stored.confidence, Confidence(0.9));
    EXPECT_EQ(stored.provenance.evidence, std::vector<EvidenceRef>{ref("s2")});
    EXPECT_EQ(store->read([](Database& db) { return EdgeRows::fetchOne("ab", db); }), storedAB);
}

TEST_F(GraphStoreTest, EdgesOfANodeByDirectionAndKind) {
    for (const auto& n : {makeNode("a", "A"), makeNode("b", "B"), makeNode("c", "C")}) store->upsertNode(n);
    store->upsertEdge(makeEdge("ab", "a", "b", "KNOWS", 0.3));
    store->upsertEdge(makeEdge("ca", "c", "a", "MENTIONS", 0.9));
    store->upsertEdge(makeEdge("ac", "a", "c", "KNOWS", 0.6));
    using V = std::vector<std::string>;
    auto list = [&](EdgeDirection d, std::optional<std::set<EdgeKind>> k) {
        return idsOf(store->edges(TypedID<Node>("a"), d, std::move(k)));
    };
    EXPECT_EQ(list(EdgeDirection::both, std::nullopt), (V{"ca", "ac", "ab"}));
    EXPECT_EQ(list(EdgeDirection::outgoing, std::nullopt), (V{"ac", "ab"}));
    EXPECT_EQ(list(EdgeDirection::incoming, std::nullopt), V{"ca"});
    EXPECT_EQ(list(EdgeDirection::both, std::set<EdgeKind>{"KNOWS"}), (V{"ac", "ab"}));
    EXPECT_EQ(list(EdgeDirection::both, std::set<EdgeKind>{}), V{});

    Edge withEvidence = makeEdge("bc", "b", "c", "KNOWS");
    withEvidence.provenance.evidence = {ref("s3")};
    store->upsertEdge(withEvidence);
    store->deleteEdge(TypedID<Edge>("bc"));
    EXPECT_EQ(evidence(EvidenceOwner::edge, "bc"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM edges"), 3);
}

// MARK: - Merge

class NodeMergeTest : public GraphStoreTest {
protected:
    void SetUp() override {
        GraphStoreTest::SetUp();
        Node a = makeNode("a", "Robert", 50);
        a.aliases = {"Bob", "Bobby"};
        a.summary = "Source summary";
        a.attributes = {{"team", "red"}, {"city", "Oslo"}};
        a.confidence = Confidence(0.9);
        a.isUserVerified = true;
        a.layer = MemoryLayer::extracted;
        a.provenance.evidence = {ref("s1"), ref("s2")};
        Node b = makeNode("b", "Rob", 100);
        b.aliases = {"BOB"};
        b.attributes = {{"team", "blue"}};
        b.confidence = Confidence(0.4);
        b.layer = MemoryLayer::inferred;
        b.provenance.evidence = {ref("s2")};
        for (const auto& n : {a, b, makeNode("c", "Cid"), makeNode("d", "Dee")}) store->upsertNode(n);
        store->setNodeSummary("Source summary", {ref("s3")}, TypedID<Node>("a"));

        Edge ac = makeEdge("ac", "a", "c", "WORKS_ON", 0.7, 100);
        ac.provenance.evidence = {ref("s1", "x"), ref("s3")};
        Edge bc = makeEdge("bc", "b", "c", "WORKS_ON", 0.3, 150);
        bc.provenance.evidence = {ref("s1", "x")};
        Edge da = makeEdge("da", "d", "a", "KNOWS", 0.6, 120);
        Edge ab = makeEdge("ab", "a", "b", "KNOWS", 0.5);
        ab.provenance.evidence = {ref("s2")};
        for (const auto& e : {ac, bc, da, ab}) store->upsertEdge(e);

        execute(R"(
INSERT INTO memories (id, layer, kind, statement, confidence, provenance_json, created_at, updated_at) VALUES
  ('m1', 'extracted', 'fact', 'about a', 0.5, '{}', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000'),
  ('m2', 'extracted', 'fact', 'about both', 0.5, '{}', '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000');
INSERT INTO memory_subjects (memory_id, node_id, position) VALUES ('m1', 'a', 2), ('m2', 'a', 0), ('m2', 'b', 1);)");
        addEmbedding("a");
        addEmbedding("b");
        clock->set(Date(2000));
    }
    std::vector<std::string> subjects() {
        return store->read([](Database& db) {
            return db.fetchAll("SELECT memory_id, node_id, position FROM memory_subjects ORDER BY memory_id, node_id", {},
                               [](const Row& r) { return r.text(0) + ":" + r.text(1) + "@" + r.text(2); });
        });
    }
};

TEST_F(NodeMergeTest, RefusesItselfAndMissingNodesWithoutChanges) {
    EXPECT_EQ(captureDaxelError([&] { readOnlyStore()->mergeNode(TypedID<Node>("a"), TypedID<Node>("a")); }),
              DaxelError::invalidInput("Cannot merge a node into itself."));
    EXPECT_EQ(captureDaxelError([&] { store->mergeNode(TypedID<Node>("ghost"), TypedID<Node>("b")); }),
              DaxelError::notFound("node", "ghost"));
    EXPECT_EQ(captureDaxelError([&] { store->mergeNode(TypedID<Node>("a"), TypedID<Node>("ghost")); }),
              DaxelError::notFound("node", "ghost"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM edges"), 4);
}

TEST_F(NodeMergeTest, TheSurvivorTakesEverythingThatPointedAtTheNodeThatGoes) {
    Node merged = store->mergeNode(TypedID<Node>("a"), TypedID<Node>("b"));

    EXPECT_EQ(store->node(TypedID<Node>("a")), std::nullopt);
    EXPECT_EQ(merged.name, "Rob");
    EXPECT_EQ(merged.aliases, (std::vector<std::string>{"BOB", "Robert", "Bobby"}));
    EXPECT_EQ(merged.attributes, (std::map<std::string, std::string>{{"city", "Oslo"}, {"team", "blue"}}));
    EXPECT_EQ(merged.summary, "Source summary");
    EXPECT_EQ(merged.confidence, Confidence(0.9));
    EXPECT_TRUE(merged.isUserVerified);
    EXPECT_EQ(merged.layer, MemoryLayer::extracted);
    EXPECT_EQ(merged.createdAt, Date(50));
    EXPECT_EQ(merged.updatedAt, Date(2000));
    EXPECT_EQ(merged.provenance.evidence, (std::vector<EvidenceRef>{ref("s2"), ref("s1")}));
    EXPECT_EQ(evidence(EvidenceOwner::summary, "b"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM evidence_refs WHERE owner_id = 'a'"), 0);

    // The two WORKS_ON edges to c are one, the edge between the merged nodes is gone, and the
    // edge from d keeps its id and values and now ends at the survivor.
    auto edges = store->edges(TypedID<Node>("b"), EdgeDirection::both, std::nullopt);
    ASSERT_EQ(idsOf(edges), (std::vector<std::string>{"bc", "da"}));
    EXPECT_EQ(edges[0].confidence, Confidence(0.7));
    EXPECT_EQ(edges[0].updatedAt, Date(2000));
    EXPECT_EQ(edges[0].provenance.evidence, (std::vector<EvidenceRef>{ref("s1", "x"), ref("s3")}));
    Edge da = makeEdge("da", "d", "b", "KNOWS", 0.6, 120);
    EXPECT_EQ(edges[1], da);
    EXPECT_EQ(evidence(EvidenceOwner::edge, "ab"), 0);
    EXPECT_EQ(evidence(EvidenceOwner::edge, "ac"), 0);

    EXPECT_EQ(subjects(), (std::vector<std::string>{"m1:b@2", "m2:b@1"}));
    EXPECT_EQ(embeddings("a") + embeddings("b"), 0);
    auto indexed = store->read([](Database& db) {
        return db.fetchText("SELECT aliases FROM nodes_fts WHERE node_id = 'b'").value_or("");
    });
    std::vector<std::string> words;
    for (std::string_view w : Text::splitOnWhiteSpace(indexed)) words.emplace_back(w);
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"BOB", "Bobby", "Robert"}));
}

TEST_F(NodeMergeTest, ASurvivorWithASummaryKeepsIt) {
    store->setNodeSummary("Survivor summary", {ref("s1")}, TypedID<Node>("b"));
    Node merged = store->mergeNode(TypedID<Node>("a"), TypedID<Node>("b"));
    EXPECT_EQ(merged.summary, "Survivor summary");
    EXPECT_EQ(store->read([](Database& db) { return EvidenceTable::load(EvidenceOwner::summary, {"a", "b"}, db); }),
              (std::map<std::string, std::vector<EvidenceRef>>{{"b", {ref("s1")}}}));

    // A source that is inferred and unverified leaves an extracted survivor as it is.
    Node e = makeNode("e", "Eve", 10);
    e.layer = MemoryLayer::inferred;
    e.confidence = Confidence(0.1);
    store->upsertNode(e);
    merged = store->mergeNode(TypedID<Node>("e"), TypedID<Node>("c"));
    EXPECT_EQ(merged.layer, MemoryLayer::extracted);
    EXPECT_EQ(merged.confidence, Confidence(0.8));
    EXPECT_FALSE(merged.isUserVerified);
    EXPECT_EQ(merged.aliases, std::vector<std::string>{"Eve"});
}

// MARK: - Neighbourhood

class NeighborhoodTest : public GraphStoreTest {
protected:
    GraphNeighborhood walk(std::vector<std::string> seeds, int64_t depth, int64_t budget,
                           std::optional<std::set<EdgeKind>> kinds = std::nullopt) {
        std::vector<TypedID<Node>> ids;
        for (auto& s : seeds) ids.emplace_back(s);
        return store->neighborhood(ids, depth, budget, kinds);
    }
    void nodes(std::initializer_list<const char*> ids) {
        for (const char* id : ids) store->upsertNode(makeNode(id, std::string("Node ") + id));
    }
    static std::map<std::string, int64_t> depths(const GraphNeighborhood& g) {
        std::map<std::string, int64_t> out;
        for (const auto& [id, d] : g.depthByNode) out[id.rawValue] = d;
        return out;
    }
};

TEST_F(NeighborhoodTest, WalksByLevelsWithinDepthAndBudget) {
    // s - n1 (0.9) - d2 - d3 - d4 - d5 - d6 - d7 - d8: a chain, with side branches from s.
    nodes({"s", "n1", "n2", "n3", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "t"});
    store->upsertEdge(makeEdge("e1", "s", "n1", "KNOWS", 0.9, 100));
    store->upsertEdge(makeEdge("e2", "n2", "s", "KNOWS", 0.5, 300));
    store->upsertEdge(makeEdge("e3", "s", "n3", "KNOWS", 0.5, 200));
    store->upsertEdge(makeEdge("e4", "n1", "n2", "KNOWS", 0.1));
    std::vector<const char*> chain = {"n1", "d2", "d3", "d4", "d5", "d6", "d7", "d8"};
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        store->upsertEdge(makeEdge(std::string("c") + std::to_string(i), chain[i], chain[i + 1], "KNOWS"));
    store->upsertEdge(makeEdge("weak", "s", "t", "KNOWS", 0.2));
    store->upsertEdge(makeEdge("strong", "t", "s", "MENTIONS", 0.95));

    using V = std::vector<std::string>;
    struct Case {
        V seeds;
        int64_t depth, budget;
        V nodes;
        bool truncated;
    } cases[] = {
        {{"s", "ghost", "n1", "s"}, 0, 10, {"s", "n1"}, false},
        {{"s"}, -2, 10, {"s"}, false},
        // Strongest edge first (t by its 0.95 edge), then equal confidence by later update.
        {{"s"}, 1, 100, {"s", "t", "n1", "n2", "n3"}, false},
        {{"s"}, 1, 2, {"s", "t"}, true},
        {{"s"}, 0, 0, {}, true},
        {{"ghost"}, 3, 10, {}, false},
        {{"s"}, 10, 100, {"s", "t", "n1", "n2", "n3", "d2", "d3", "d4", "d5", "d6"}, false},
    };
    for (const auto& c : cases) {
        auto g = walk(c.seeds, c.depth, c.budget);
        EXPECT_EQ(idsOf(g.nodes), c.nodes) << c.depth << "/" << c.budget;
        EXPECT_EQ(g.truncated, c.truncated) << c.depth << "/" << c.budget;
    }
    auto g = walk({"s"}, 2, 100);
    EXPECT_EQ(depths(g), (std::map<std::string, int64_t>{{"s", 0}, {"t", 1}, {"n1", 1}, {"n2", 1}, {"n3", 1}, {"d2", 2}}))
        << "n2 stays at depth 1 although n1 reaches it too";
    EXPECT_EQ(idsOf(g.edges), (V{"strong", "e1", "c0", "e2", "e3", "weak", "e4"}));
    EXPECT_TRUE(walk({"s"}, 0, 10).edges.empty());
}

TEST_F(NeighborhoodTest, EdgeKindsLimitWhatIsFollowedAndReturned) {
    nodes({"a", "b", "c", "d"});
    store->upsertEdge(makeEdge("ab", "a", "b", "MENTIONS", 0.5));
    store->upsertEdge(makeEdge("ac", "a", "c", "KNOWS", 0.9));
    store->upsertEdge(makeEdge("ba", "b", "a", "KNOWS", 0.4));
    store->upsertEdge(makeEdge("cd", "c", "d", "MENTIONS", 0.5));
    using V = std::vector<std::string>;
    auto mentions = walk({"a"}, 3, 10, std::set<EdgeKind>{"MENTIONS"});
    EXPECT_EQ(idsOf(mentions.nodes), (V{"a", "b"}));
    EXPECT_EQ(idsOf(mentions.edges), V{"ab"});
    auto seedsOnly = walk({"a", "b"}, 2, 10, std::set<EdgeKind>{});
    EXPECT_EQ(idsOf(seedsOnly.nodes), (V{"a", "b"}));
    EXPECT_EQ(idsOf(seedsOnly.edges), (V{"ab", "ba"}));
    EXPECT_TRUE(walk({"a", "b"}, 0, 10, std::set<EdgeKind>{}).edges.empty());
    // An edge to a node outside the result is left out.
    EXPECT_EQ(idsOf(walk({"a", "c"}, 0, 10).edges), V{"ac"});
}

}  // namespace
}  // namespace daxel
