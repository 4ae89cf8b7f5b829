#include <gtest/gtest.h>

#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

TEST(Chunked, SlicesInOrder) {
    std::vector<int> items(1200);
    for (int i = 0; i < 1200; ++i) items[static_cast<size_t>(i)] = i;
    auto slices = chunked(items, 500);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[0].size(), 500u);
    EXPECT_EQ(slices[2].size(), 200u);
    EXPECT_EQ(slices[2].front(), 1000);
    EXPECT_TRUE(chunked(std::vector<int>{}, 500).empty());
    EXPECT_EQ(chunked(items, 0).size(), 1u);
    EXPECT_EQ(chunked(items, -3).front().size(), 1200u);
}

class EvidenceTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<SQLiteMemoryStore>(StoreLocation::inMemory(), false, nullptr);
        store->write([](Database& db) {
            for (const char* id : {"s1", "s2"})
                db.execute("INSERT INTO source_records (id, kind, captured_at, last_seen_at, app_name, text, "
                           "content_hash) VALUES (?, 'window_text', '2024-01-01 00:00:00.000', "
                           "'2024-01-01 00:00:00.000', 'Notes', 'text', ?)",
                           {id, std::string("h-") + id});
        });
    }
    EvidenceRef ref(const char* source, std::optional<std::string> excerpt = std::nullopt) {
        return EvidenceRef{TypedID<SourceRecord>(source), std::move(excerpt), std::nullopt, std::nullopt};
    }
    std::unique_ptr<SQLiteMemoryStore> store;
    const Date when = Date(1000);
};

TEST_F(EvidenceTableTest, InsertSkipsMissingSourcesAndDuplicates) {
    store->write([&](Database& db) {
        EvidenceRef located{TypedID<SourceRecord>("s2"), "quote", 4, 5};
        EvidenceTable::insert(EvidenceOwner::node, "n1",
                              {ref("s1"), ref("s1"), ref("gone"), ref("s1", "a"), ref("s1", "b"), ref("s1", "a"), located},
                              when, db);
    });
    auto loaded = store->read([](Database& db) { return EvidenceTable::load(EvidenceOwner::node, {"n1", "n1", "n2"}, db); });
    ASSERT_EQ(loaded.size(), 1u) << "owners without evidence have no entry";
    EXPECT_EQ(loaded["n1"], (std::vector<EvidenceRef>{ref("s1"), ref("s1", "a"), ref("s1", "b"),
                                                     EvidenceRef{TypedID<SourceRecord>("s2"), "quote", 4, 5}}));
    EXPECT_EQ(store->read([](Database& db) { return EvidenceTable::count(EvidenceOwner::node, "n1", db); }), 4);
    EXPECT_EQ(store->read([](Database& db) { return EvidenceTable::count(EvidenceOwner::edge, "n1", db); }), 0);
    // Deleting the source removes its references through the foreign key.
    store->write([](Database& db) { db.execute("DELETE FROM source_records WHERE id = 's1'"); });
    EXPECT_EQ(store->read([](Database& db) { return EvidenceTable::count(EvidenceOwner::node, "n1", db); }), 1);
}

TEST_F(EvidenceTableTest, LoadAndRemoveBindInSlices) {
    std::vector<std::string> owners;
    for (int i = 0; i < 1200; ++i) owners.push_back("m" + std::to_string(i));
    store->write([&](Database& db) {
        for (const auto& o : owners) EvidenceTable::insert(EvidenceOwner::memory, o, {ref("s1")}, when, db);
    });
    auto loaded = store->read([&](Database& db) { return EvidenceTable::load(EvidenceOwner::memory, owners, db); });
    EXPECT_EQ(loaded.size(), 1200u);
    EXPECT_TRUE(store->read([](Database& db) { return EvidenceTable::load(EvidenceOwner::memory, {}, db); }).empty());
    store->write([&](Database& db) { EvidenceTable::remove(EvidenceOwner::memory, owners, db); });
    EXPECT_EQ(store->read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM evidence_refs"); }), 0);
}

TEST_F(EvidenceTableTest, OrphansOfEveryOwnerKindAreSwept) {
    store->write([&](Database& db) {
        db.execute("INSERT INTO nodes (id, kind, name, normalized_name, layer, confidence, provenance_json, "
                   "created_at, updated_at) VALUES ('n1', 'person', 'N', 'n', 'extracted', 1, '{}', "
                   "'2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')");
        for (EvidenceOwner owner : allCases<EvidenceOwner>()) {
            EvidenceTable::insert(owner, "n1", {ref("s1")}, when, db);
            EvidenceTable::insert(owner, "gone", {ref("s1")}, when, db);
        }
    });
    store->write([](Database& db) { EvidenceTable::deleteOrphans(db); });
    auto owners = store->read([](Database& db) {
        return db.fetchTexts("SELECT owner_type || ':' || owner_id FROM evidence_refs ORDER BY id");
    });
    EXPECT_EQ(owners, (std::vector<std::string>{"node:n1", "summary:n1"}));
    store->write([](Database& db) {
        db.execute("DELETE FROM nodes WHERE id = 'n1'");
        EvidenceTable::deleteOrphans(db);
    });
    EXPECT_EQ(store->read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM evidence_refs"); }), 0);
}

}  // namespace
}  // namespace daxel
