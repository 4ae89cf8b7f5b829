#include <gtest/gtest.h>

#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "GraphTestSupport.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::openFileStore;
using testing::makeNode;
using testing::ref;
using testing::TempFolder;

TEST(NameNormalizer, FoldsCaseAccentsAndSpacing) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  Café   du\tMonde \n", "cafe du monde"}, {"ROBERT", "robert"}, {"Róbert", "robert"},
        {" \t\n ", ""},                            {"Straße", "strasse"}, {"Zoë O'Neil", "zoe o'neil"},
    };
    for (const auto& c : cases) EXPECT_EQ(NameNormalizer::normalize(c.in), c.out) << c.in;
}

TEST(NodeRows, EmbeddingText) {
    EXPECT_EQ(NodeRows::embeddingText("Zaz Zidovezu", {"Zaz", "Countess"}, "Mathematician."),
              "Zaz Zidovezu (Zaz, Countess): Mathematician.");
    EXPECT_EQ(NodeRows::embeddingText("Zaz", {"A. L.", "Countess"}, "Mathematician"), "Zaz (A. L., Countess): Mathematician");
    EXPECT_EQ(NodeRows::embeddingText("Zaz", {}, ""), "Zaz");
    EXPECT_EQ(NodeRows::embeddingText("Zaz", {}, std::nullopt), "Zaz");
}

TEST(EdgeMerge, FoldsARepeatedObservation) {
    auto day = [](int d) { return Date(86400.0 * d); };
    Edge stored;
    stored.id = TypedID<Edge>("e1");
    stored.kind = "WORKS_ON";
    stored.layer = MemoryLayer::inferred;
    stored.confidence = Confidence(0.4);
    stored.provenance = Provenance{ProvenanceOrigin::llmInference, "inferrer", day(1), {}};
    stored.validFrom = day(2);
    stored.createdAt = day(1);
    stored.updatedAt = day(5);
    Edge incoming = stored;
    incoming.id = TypedID<Edge>("e2");
    incoming.layer = MemoryLayer::extracted;
    incoming.confidence = Confidence(0.7);
    incoming.provenance = Provenance{ProvenanceOrigin::llmExtraction, "extractor", day(3), {}};
    incoming.validFrom = day(1);
    incoming.validTo = day(9);
    Edge merged = SQLiteMemoryStore::merge(stored, incoming, day(4));
    EXPECT_EQ(merged.id, stored.id);
    EXPECT_EQ(merged.provenance, stored.provenance);
    EXPECT_EQ(merged.confidence, Confidence(0.7));
    EXPECT_EQ(merged.layer, MemoryLayer::extracted);
    EXPECT_EQ(merged.validFrom, day(1));
    EXPECT_EQ(merged.validTo, day(9));
    EXPECT_EQ(merged.updatedAt, day(5));
    EXPECT_EQ(merged.createdAt, day(1));

    Edge inferredIncoming = incoming;
    inferredIncoming.layer = MemoryLayer::inferred;
    inferredIncoming.validFrom = std::nullopt;
    inferredIncoming.validTo = std::nullopt;
    Edge again = SQLiteMemoryStore::merge(merged, inferredIncoming, day(8));
    EXPECT_EQ(again.layer, MemoryLayer::extracted);
    EXPECT_EQ(again.validFrom, day(1));
    EXPECT_EQ(again.validTo, day(9));
    EXPECT_EQ(again.updatedAt, day(8));
}

class GraphRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = openFileStore(tmp / "daxel.sqlite");
        testing::insertSources(*store, {"s1", "s2"});
    }
    void writeNodes(const std::vector<Node>& nodes) {
        store->write([&](Database& db) {
            for (const auto& n : nodes) NodeRows::write(n, db);
        });
    }
    std::vector<std::string> fetchIDs(const std::vector<std::string>& ids) {
        std::vector<std::string> out;
        for (const auto& n : store->read([&](Database& db) { return NodeRows::fetch(ids, db); }))
            out.push_back(n.id.rawValue);
        return out;
    }
    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(GraphRowsTest, NodesRoundTripAndFetchInRequestOrder) {
    Node a = makeNode("a", "Ada");
    a.kind = NodeKind::styleProfile;
    a.summary = "Mathematician";
    a.attributes = {{"role", "analyst"}};
    a.isUserVerified = true;
    a.aliases = {"Countess"};
    a.provenance.evidence = {ref("s1", "quote")};
    writeNodes({a, makeNode("b", "Bea")});
    EXPECT_EQ(store->read([](Database& db) { return NodeRows::fetchOne("a", db); }), a);
    EXPECT_EQ(fetchIDs({"b", "a", "b", "c"}), (std::vector<std::string>{"b", "a"}));
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i) many.push_back("missing" + std::to_string(i));
    many.push_back("b");
    many.insert(many.begin(), "a");
    EXPECT_EQ(fetchIDs(many), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store->read([](Database& db) { return NodeRows::fetchOne("zzz", db); }), std::nullopt);
}

TEST_F(GraphRowsTest, AliasesKeepOnlyNewNormalisedTexts) {
    Node bob = makeNode("n1", "Bob");
    bob.aliases = {"  Bob  ", "bob", "Robert", "ROBERT", "", "Róbert"};
    writeNodes({bob});
    auto rows = store->read([](Database& db) {
        return db.fetchAll("SELECT alias, normalized_alias FROM node_aliases", {},
                           [](const Row& r) { return r.text(0) + "|" + r.text(1); });
    });
    EXPECT_EQ(rows, std::vector<std::string>{"Robert|robert"});
    EXPECT_EQ(store->read([](Database& db) { return db.fetchText("SELECT normalized_name FROM nodes"); }), "bob");
}

TEST_F(GraphRowsTest, ASecondWriteReplacesAllButCreation) {
    Node first = makeNode("n1", "Ada", 100);
    first.aliases = {"A"};
    first.summary = "first";
    first.provenance.evidence = {ref("s1")};
    writeNodes({first});
    store->write([](Database& db) {
        EvidenceTable::insert(EvidenceOwner::summary, "n1", {EvidenceRef{TypedID<SourceRecord>("s2"), {}, {}, {}}},
                              Date(1), db);
    });
    Node second = makeNode("n1", "Ada Lovelace", 200);
    second.aliases = {"Countess"};
    second.provenance.evidence = {ref("s2"), ref("s2"), ref("gone")};
    writeNodes({second});
    auto stored = store->read([](Database& db) { return NodeRows::fetchOne("n1", db); });
    ASSERT_TRUE(stored);
    Node expected = second;
    expected.createdAt = Date(100);
    expected.provenance.evidence = {ref("s2")};
    EXPECT_EQ(*stored, expected);
    EXPECT_EQ(store->read([](Database& db) { return EvidenceTable::count(EvidenceOwner::summary, "n1", db); }), 1)
        << "summary evidence is not the node's";
    // The full-text row follows the second write.
    auto fts = store->read([](Database& db) {
        return db.fetchAll("SELECT name, aliases, summary FROM nodes_fts WHERE node_id = 'n1'", {},
                           [](const Row& r) { return r.text(0) + "|" + r.text(1) + "|" + r.text(2); });
    });
    EXPECT_EQ(fts, std::vector<std::string>{"Ada Lovelace|Countess|"});
}

TEST_F(GraphRowsTest, StoredValuesAreReadByTheirRules) {
    writeNodes({makeNode("hi", "High"), makeNode("lo", "Low")});
    store->write([](Database& db) {
        db.execute("UPDATE nodes SET confidence = 1.5 WHERE id = 'hi'");
        db.execute("UPDATE nodes SET confidence = -0.2 WHERE id = 'lo'");
        db.execute("INSERT INTO edges (id, kind, from_node_id, to_node_id, layer, confidence, provenance_json, "
                   "created_at, updated_at) VALUES ('e1', 'works_on', 'hi', 'lo', 'inferred', 0.3, "
                   "'{\"origin\":\"capture\",\"producer\":\"p\",\"recordedAt\":1}', '2024-01-01 00:00:00.000', "
                   "'2024-01-01 00:00:00.000')");
    });
    auto nodes = store->read([](Database& db) { return NodeRows::fetch({"hi", "lo"}, db); });
    EXPECT_EQ(nodes[0].confidence.rawValue(), 1.0);
    EXPECT_EQ(nodes[1].confidence.rawValue(), 0.0);
    auto edge = store->read([](Database& db) { return EdgeRows::fetchOne("e1", db); });
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->kind.rawValue(), "WORKS_ON");
    EXPECT_EQ(edge->validFrom, std::nullopt);

    store->write([](Database& db) { db.execute("UPDATE nodes SET kind = 'Person' WHERE id = 'hi'"); });
    EXPECT_EQ(captureDaxelError([&] { store->read([](Database& db) { return NodeRows::fetch({"lo", "hi"}, db); }); }),
              DaxelError::storage("Unknown NodeKind value 'Person' in the database."));
    store->write([](Database& db) { db.execute("UPDATE nodes SET kind = 'person', layer = 'deep' WHERE id = 'hi'"); });
    EXPECT_EQ(captureDaxelError([&] { store->read([](Database& db) { return NodeRows::fetchOne("hi", db); }); }),
              DaxelError::storage("Unknown MemoryLayer value 'deep' in the database."));
}

TEST_F(GraphRowsTest, AnEmptyNodeHasAnEmptyFullTextRow) {
    writeNodes({makeNode("n1", "Solo")});
    auto fts = store->read([](Database& db) {
        return db.fetchAll("SELECT node_id, name, aliases, summary FROM nodes_fts", {},
                           [](const Row& r) { return r.text(0) + "|" + r.text(1) + "|" + r.text(2) + "|" + r.text(3); });
    });
    EXPECT_EQ(fts, std::vector<std::string>{"n1|Solo||"});
    store->write([](Database& db) { NodeRows::rewriteFTS("nobody", db); });
    EXPECT_EQ(store->read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM nodes_fts"); }), 1);
}

TEST_F(GraphRowsTest, EdgesInsertUpdateTouchAndDelete) {
    writeNodes({makeNode("a", "A"), makeNode("b", "B"), makeNode("c", "C")});
    auto edge = [](const char* id, const char* from, const char* to, const char* kind) {
        Edge e = testing::makeEdge(id, from, to, kind, 0.5, 5);
        e.provenance.producer = "x";
        e.validFrom = Date(10);
        e.updatedAt = Date(6);
        return e;
    };
    Edge ab = edge("ab", "a", "b", "WORKS_ON");
    ab.provenance.evidence = {ref("s1"), ref("s1"), ref("gone")};
    Edge bc = edge("bc", "b", "c", "MENTIONS");
    store->write([&](Database& db) {
        EdgeRows::insert(ab, db);
        EdgeRows::insert(bc, db);
    });
    ab.provenance.evidence = {ref("s1")};
    EXPECT_EQ(store->read([](Database& db) { return EdgeRows::fetchOne("ab", db); }), ab);

    // A second edge of the same kind between the same nodes is refused.
    DaxelError dup = captureDaxelError([&] { store->write([&](Database& db) { EdgeRows::insert(edge("x", "a", "b", "WORKS_ON"), db); }); });
    EXPECT_TRUE(dup.is<DaxelError::InvalidInput>()) << dup.what();
    // An update into an existing endpoint-and-kind triple fails and changes nothing.
    Edge moved = bc;
    moved.from = TypedID<Node>("a");
    moved.to = TypedID<Node>("b");
    moved.kind = "WORKS_ON";
    DaxelError clash = captureDaxelError([&] { store->write([&](Database& db) { EdgeRows::update(moved, db); }); });
    EXPECT_TRUE(clash.is<DaxelError::InvalidInput>()) << clash.what();
    EXPECT_EQ(store->read([](Database& db) { return EdgeRows::fetchOne("bc", db); }), bc);
    moved.kind = "KNOWS";
    store->write([&](Database& db) { EdgeRows::update(moved, db); });
    EXPECT_EQ(store->read([](Database& db) { return EdgeRows::fetchOne("bc", db); })->kind.rawValue(), "KNOWS");

    auto touching = [&](std::vector<std::string> nodes) {
        auto ids = store->read([&](Database& db) { return EdgeRows::ids(nodes, db); });
        return std::set<std::string>(ids.begin(), ids.end());
    };
    EXPECT_EQ(touching({"a"}), (std::set<std::string>{"ab", "bc"}));
    EXPECT_EQ(touching({"c"}), std::set<std::string>{});
    EXPECT_EQ(touching({}), std::set<std::string>{});
    store->write([](Database& db) {
        EdgeRows::remove({}, db);
        EdgeRows::remove({"ab"}, db);
    });
    EXPECT_EQ(store->read([](Database& db) { return EdgeRows::fetchOne("ab", db); }), std::nullopt);
    EXPECT_EQ(store->read([](Database& db) { return EvidenceTable::count(EvidenceOwner::edge, "ab", db); }), 0);
}

}  // namespace
}  // namespace daxel
