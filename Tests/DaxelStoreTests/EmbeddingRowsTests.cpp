#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/DatabaseOpener.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/Vectors/EmbeddingTexts.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::openFileStore;
using testing::TempFolder;

class EmbeddingRowsTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite"); }

    void source(const std::string& id, const std::string& text, double lastSeen = 100,
                std::optional<std::string> title = std::nullopt) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = Date(lastSeen);
        r.lastSeenAt = Date(lastSeen);
        r.app.name = "App";
        r.windowTitle = std::move(title);
        r.text = text;
        r.contentHash = "h-" + id;
        store->insertSource(r);
    }
    void memory(const std::string& id, const std::string& statement, double updated = 100,
                const char* status = "active") {
        store->write([&](Database& db) {
            db.execute("INSERT INTO memories (id, layer, kind, statement, confidence, status, provenance_json, "
                       "created_at, updated_at) VALUES (?, 'extracted', 'fact', ?, 0.5, ?, '{}', ?, ?)",
                       {id, statement, status, Date(updated), Date(updated)});
        });
    }
    EmbeddingRecord record(SearchTarget target, std::vector<float> v, const std::string& text,
                           const std::string& model = "model") {
        return EmbeddingRecord{std::move(target), model, std::move(v), ContentFingerprint::hash(text), Date(500)};
    }
    struct StoredRow {
        int64_t dimensions;
        std::vector<float> vector;
        size_t bytes;
        std::string hash;
    };
    std::optional<StoredRow> stored(const SearchTarget& t, const std::string& model = "model") {
        return store->read([&](Database& db) {
            return db.fetchOne("SELECT dimensions, vector, content_hash FROM embeddings WHERE target_type = ? AND "
                               "target_id = ? AND model_id = ?",
                               {t.kind(), t.rawID(), model}, [](const Row& r) {
                                   StoredRow s{r.int64(0), {}, r.blobView(1).size(), r.text(2)};
                                   VectorMath::appendDecoded(r.blobView(1), s.dimensions, s.vector);
                                   return s;
                               });
        });
    }
    std::vector<std::string> pendingIDs(std::set<SearchTargetKind> kinds, int64_t limit, const std::string& model = "model") {
        std::vector<std::string> out;
        for (const auto& item : store->itemsNeedingEmbedding(model, kinds, limit)) {
            EXPECT_EQ(item.contentHash, ContentFingerprint::hash(item.text));
            out.push_back(item.target.rawID());
        }
        return out;
    }
    static SearchTarget mem(const char* id) { return SearchTarget::memory(TypedID<Memory>(id)); }

    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(EmbeddingRowsTest, VectorsAreStoredNormalisedOrMarkedUnusable) {
    memory("m1", "Ada writes code");
    memory("m2", "Bea reads books");
    store->upsertEmbeddings({record(mem("m1"), {3, 4}, "Ada writes code"), record(mem("m2"), {0, 0}, "Bea reads books")});
    auto m1 = stored(mem("m1"));
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1->dimensions, 2);
    EXPECT_EQ(m1->bytes, 8u);
    EXPECT_FLOAT_EQ(m1->vector[0], 0.6f);
    EXPECT_FLOAT_EQ(m1->vector[1], 0.8f);
    auto m2 = stored(mem("m2"));
    ASSERT_TRUE(m2);
    EXPECT_EQ(m2->dimensions, 0);
    EXPECT_EQ(m2->bytes, 0u);
    EXPECT_TRUE(pendingIDs({SearchTargetKind::memory}, 10).empty()) << "an unusable vector still counts as done";

    // A second upsert replaces the row; an empty model id is skipped.
    auto again = record(mem("m1"), {0, 2}, "Ada writes code");
    again.updatedAt = Date(900);
    store->upsertEmbeddings({again, record(mem("m2"), {1, 0}, "Bea reads books", "")});
    EXPECT_EQ(stored(mem("m1"))->vector, (std::vector<float>{0, 1}));
    EXPECT_EQ(stored(mem("m2"))->dimensions, 0);
    EXPECT_EQ(store->read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM embeddings"); }), 2);
}

TEST_F(EmbeddingRowsTest, StaleOrOrphanedVectorsAreSkipped) {
    memory("m1", "The launch is on Monday");
    memory("m2", "The launch is on Friday");
    memory("m3", "Old fact", 100, "superseded");
    store->write([](Database& db) {
        db.execute("UPDATE memories SET statement = 'The launch is on Tuesday' WHERE id = 'm1'");
        db.execute("UPDATE memories SET statement = '  the LAUNCH is   on friday ' WHERE id = 'm2'");
    });
    store->upsertEmbeddings({record(mem("m1"), {1, 0}, "The launch is on Monday"),
                             record(mem("m2"), {1, 0}, "The launch is on Friday"),
                             record(mem("m3"), {1, 0}, "Old fact"), record(mem("gone"), {1, 0}, "anything")});
    EXPECT_FALSE(stored(mem("m1"))) << "the text changed since the vector was made";
    EXPECT_TRUE(stored(mem("m2"))) << "only letter case and spacing changed";
    EXPECT_TRUE(stored(mem("m3"))) << "inactive memories keep a matching vector";
    EXPECT_FALSE(stored(mem("gone")));
    EXPECT_EQ(pendingIDs({SearchTargetKind::memory}, 10), std::vector<std::string>{"m1"});
}

TEST_F(EmbeddingRowsTest, TextsToEmbed) {
    std::string long5000;
    for (int i = 0; i < 5000; ++i) long5000 += i % 2 ? "é" : "a";
    source("s1", long5000, 100, "Inbox");
    source("s2", long5000, 90, "");
    source("s3", "short", 80);
    Node zaz;
    zaz.id = TypedID<Node>("n1");
    zaz.name = "Zaz";
    zaz.aliases = {"A. L.", "Countess"};
    zaz.summary = "Mathematician";
    store->write([&](Database& db) { NodeRows::write(zaz, db); });
    auto text = [&](const SearchTarget& t) {
        return store->read([&](Database& db) { return EmbeddingTexts::currentText(t, db); });
    };
    const std::string first4000(Text::graphemePrefix(long5000, 4000));
    EXPECT_EQ(Text::graphemeCount(first4000), 4000u);
    EXPECT_EQ(text(SearchTarget::source(TypedID<SourceRecord>("s1"))), "Inbox\n" + first4000);
    EXPECT_EQ(text(SearchTarget::source(TypedID<SourceRecord>("s2"))), first4000);
    EXPECT_EQ(text(SearchTarget::source(TypedID<SourceRecord>("s3"))), "short");
    EXPECT_EQ(text(SearchTarget::node(TypedID<Node>("n1"))), "Zaz (A. L., Countess): Mathematician");
    EXPECT_EQ(text(SearchTarget::node(TypedID<Node>("nope"))), std::nullopt);
    auto items = store->itemsNeedingEmbedding("model", {SearchTargetKind::node, SearchTargetKind::source}, 10);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Zaz (A. L., Countess): Mathematician");
    EXPECT_EQ(items[1].text, "Inbox\n" + first4000);
}

TEST_F(EmbeddingRowsTest, PendingWorkSharesTheLimitInKindOrder) {
    for (int i = 0; i < 3; ++i) memory("m" + std::to_string(i), "statement " + std::to_string(i), 100 + i);
    for (int i = 0; i < 10; ++i) source("s" + std::to_string(i), "text " + std::to_string(i), 100 + i);
    EXPECT_EQ(pendingIDs({SearchTargetKind::memory, SearchTargetKind::source}, 5),
              (std::vector<std::string>{"m2", "m1", "m0", "s9", "s8"}));
    EXPECT_TRUE(pendingIDs({SearchTargetKind::memory}, 0).empty());
    EXPECT_TRUE(pendingIDs({}, 5).empty());
    // Embedded for one model is still pending for another.
    store->upsertEmbeddings({record(mem("m2"), {1}, "statement 2")});
    EXPECT_EQ(pendingIDs({SearchTargetKind::memory}, 5), (std::vector<std::string>{"m1", "m0"}));
    EXPECT_EQ(pendingIDs({SearchTargetKind::memory}, 5, "other").size(), 3u);
}

TEST_F(EmbeddingRowsTest, WritesFollowTheCacheAndTheReadOnlyRule) {
    memory("m1", "one");
    memory("m2", "two");
    store->upsertEmbeddings({record(mem("m1"), {1, 0}, "one")});
    store->upsertEmbeddings({record(mem("m1"), {1, 0}, "one", "other-model")});
    auto query = VectorQuery{{1, 0}, "model", SearchFilters::unfiltered(), 5, 0};
    EXPECT_EQ(store->nearestNeighbors(query).size(), 1u);
    store->nearestNeighbors(VectorQuery{{1, 0}, "other-model", SearchFilters::unfiltered(), 5, 0});
    store->upsertEmbeddings({record(mem("m2"), {1, 1}, "two")});
    auto cached = store->vectorCache().cachedMatrix("model");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->read([](const VectorMatrix& m, uint64_t) { return m.count(); }), 2u);
    EXPECT_EQ(store->nearestNeighbors(query).size(), 2u);

    // Deleting a model that has no rows still empties the cache of every model.
    store->deleteEmbeddings("no-such-model");
    EXPECT_EQ(store->vectorCache().cachedMatrix("model"), nullptr);
    EXPECT_EQ(store->vectorCache().cachedMatrix("other-model"), nullptr);
    store->deleteEmbeddings("model");
    EXPECT_TRUE(store->nearestNeighbors(query).empty());
    EXPECT_EQ(pendingIDs({SearchTargetKind::memory}, 5).size(), 2u);

    store.reset();
    SQLiteMemoryStore ro(StoreLocation::file(tmp / "daxel.sqlite"), true, nullptr);
    const DaxelError readOnly = DaxelError::storage("The database is open read-only.");
    EXPECT_NO_THROW(ro.upsertEmbeddings({}));
    EXPECT_EQ(captureDaxelError([&] { ro.upsertEmbeddings({record(mem("m1"), {1, 0}, "one")}); }), readOnly);
    EXPECT_EQ(captureDaxelError([&] { ro.deleteEmbeddings("model"); }), readOnly);
    EXPECT_EQ(ro.itemsNeedingEmbedding("model", {SearchTargetKind::memory}, 5).size(), 2u);
}


// MARK: - The pending list against the plain statements

/// The pending work of one kind as the plain statements over the target tables give it: every
/// target without a row for the model, newest first.
std::vector<std::string> scannedPending(SearchTargetKind kind, const std::string& model, int64_t limit, Database& db) {
    const std::string condition =
        "NOT EXISTS (SELECT 1 FROM embeddings e\n"
        "            WHERE e.target_type = '" + std::string(enumText(kind)) +
        "' AND e.target_id = t.id AND e.model_id = ?)";
    switch (kind) {
        case SearchTargetKind::memory:
            return db.fetchTexts("SELECT t.id FROM memories t WHERE t.status = 'active' AND " + condition +
                                     " ORDER BY t.updated_at DESC, t.seq DESC LIMIT ?",
                                 {model, limit});
        case SearchTargetKind::node:
            return db.fetchTexts("SELECT t.id FROM nodes t WHERE " + condition + " ORDER BY t.updated_at DESC, t.id LIMIT ?",
                                 {model, limit});
        case SearchTargetKind::source:
            return db.fetchTexts("SELECT t.id FROM source_records t WHERE " + condition +
                                     " ORDER BY t.last_seen_at DESC, t.seq DESC LIMIT ?",
                                 {model, limit});
    }
    return {};
}

class PendingListTest : public EmbeddingRowsTest {
protected:
    void node(const std::string& id, const std::string& name, double updated) {
        Node n;
        n.id = TypedID<Node>(id);
        n.name = name;
        n.createdAt = Date(updated);
        n.updatedAt = Date(updated);
        store->write([&](Database& db) { NodeRows::write(n, db); });
    }
    /// Embeds every listed target from its current text.
    void embed(const std::vector<SearchTarget>& targets, const std::string& model = "model") {
        std::vector<EmbeddingRecord> records;
        for (const auto& t : targets) {
            auto text = store->read([&](Database& db) { return EmbeddingTexts::currentText(t, db); });
            ASSERT_TRUE(text) << t.rawID();
            records.push_back(record(t, {1, 2}, *text, model));
        }
        store->upsertEmbeddings(records);
    }
    /// The store's pending list equals the plain statements' for every model, kind set and
    /// limit of the table, item for item, with each item's current text.
    void expectSameAsScan(const std::string& stage) {
        const std::vector<std::set<SearchTargetKind>> kindSets = {
            {SearchTargetKind::memory},
            {SearchTargetKind::node},
            {SearchTargetKind::source},
            {SearchTargetKind::memory, SearchTargetKind::node, SearchTargetKind::source},
        };
        for (const std::string model : {"model", "other", "never-used"})
            for (const auto& kinds : kindSets)
                for (int64_t limit : {1, 3, 4, 7, 100}) {
                    auto items = store->itemsNeedingEmbedding(model, kinds, limit);
                    std::vector<std::string> expected;
                    store->read([&](Database& db) {
                        for (auto kind : {SearchTargetKind::memory, SearchTargetKind::node, SearchTargetKind::source}) {
                            const auto left = limit - static_cast<int64_t>(expected.size());
                            if (!kinds.count(kind) || left <= 0) continue;
                            for (auto& id : scannedPending(kind, model, left, db)) expected.push_back(id);
                        }
                    });
                    std::vector<std::string> got;
                    for (const auto& item : items) {
                        got.push_back(item.target.rawID());
                        auto text = store->read([&](Database& db) { return EmbeddingTexts::currentText(item.target, db); });
                        EXPECT_EQ(text, item.text) << stage << ": " << item.target.rawID();
                    }
                    EXPECT_EQ(got, expected) << stage << ", model " << model << ", " << kinds.size()
                                             << " kinds, limit " << limit;
                }
    }
};

TEST_F(PendingListTest, MatchesThePlainStatementsThroughEditsAndDeletions) {
    // Equal times on purpose: ties are where an ordering differs first.
    for (int i = 0; i < 12; ++i) source("s" + std::to_string(i), "text " + std::to_string(i), 100 + i / 3);
    for (int i = 0; i < 8; ++i)
        memory("m" + std::to_string(i), "statement " + std::to_string(i), 100 + i / 2, i == 5 ? "superseded" : "active");
    for (int i = 0; i < 6; ++i) node("n" + std::to_string(5 - i), "Name " + std::to_string(i), 100 + i / 2);
    expectSameAsScan("nothing embedded");

    auto src = [](int i) { return SearchTarget::source(TypedID<SourceRecord>("s" + std::to_string(i))); };
    auto nod = [](int i) { return SearchTarget::node(TypedID<Node>("n" + std::to_string(i))); };
    auto memID = [](int i) { return SearchTarget::memory(TypedID<Memory>("m" + std::to_string(i))); };
    embed({src(0), src(4), src(5), src(11), memID(1), memID(5), memID(6), nod(0), nod(3)});
    embed({src(1), memID(2), nod(4)}, "other");
    expectSameAsScan("a mixed embedded set");

    // A re-sighted source moves to the front; edits drop a vector and make the target pending again.
    source("s0", "text 0", 300);
    source("s2", "text 2", 250);
    store->write([](Database& db) {
        db.execute("UPDATE memories SET statement = 'an edited statement', updated_at = ? WHERE id = 'm1'", {Date(200)});
        db.execute("DELETE FROM embeddings WHERE target_type = 'memory' AND target_id = 'm1'");
    });
    auto n3 = store->node(TypedID<Node>("n3"));
    ASSERT_TRUE(n3);
    n3->name = "Renamed";
    store->upsertNode(*n3);
    store->write([](Database& db) { db.execute("UPDATE memories SET status = 'superseded' WHERE id = 'm7'"); });
    store->write([](Database& db) { db.execute("UPDATE memories SET status = 'active' WHERE id = 'm5'"); });
    expectSameAsScan("after edits");

    // Deleted targets leave the list, embedded or not.
    store->deleteSources({TypedID<SourceRecord>("s4"), TypedID<SourceRecord>("s3")});
    store->write([](Database& db) {
        db.execute("DELETE FROM embeddings WHERE target_type = 'memory' AND target_id = 'm6'");
        db.execute("DELETE FROM memories WHERE id IN ('m6', 'm0')");
    });
    store->deleteNode(TypedID<Node>("n0"));
    store->deleteNode(TypedID<Node>("n1"));
    expectSameAsScan("after deletions");

    // Embedding the rest empties it; dropping a model's vectors refills it; the list survives a reopen.
    std::vector<SearchTarget> rest;
    for (const auto& item : store->itemsNeedingEmbedding(
             "model", {SearchTargetKind::memory, SearchTargetKind::node, SearchTargetKind::source}, 100))
        rest.push_back(item.target);
    embed(rest);
    expectSameAsScan("everything embedded");
    store->deleteEmbeddings("other");
    source("s20", "a new text", 400);
    expectSameAsScan("a model's vectors deleted and a new source");
    store.reset();
    store = openFileStore(tmp / "daxel.sqlite");
    expectSameAsScan("reopened");
}

TEST_F(PendingListTest, AQueueFilledInSlicesMatchesThePlainStatementsWhateverChangedBetweenTheSlices) {
    for (int i = 0; i < 9; ++i) source("s" + std::to_string(i), "text " + std::to_string(i), 100 + i / 3);
    for (int i = 0; i < 7; ++i)
        memory("m" + std::to_string(i), "statement " + std::to_string(i), 100 + i / 2, i == 4 ? "superseded" : "active");
    for (int i = 0; i < 6; ++i) node("n" + std::to_string(i), "Name " + std::to_string(i), 100 + i / 2);
    auto src = [](const std::string& id) { return SearchTarget::source(TypedID<SourceRecord>(id)); };
    embed({src("s1")}, "other");

    // The model's first vectors start its queue without filling it; then two rows a slice,
    // each change below landing between two slices: on rows the fill has taken in already and
    // on rows it has not reached.
    store->write([](Database& db) { EmbeddingTexts::startQueue("model", db); });
    const std::vector<std::function<void()>> changes = {
        [&] { source("s9", "a newer text", 300); },
        [&] { source("s0", "text 0", 250); },
        [&] {
            // Written directly: the store's own vector write would finish the fill.
            store->write([](Database& db) {
                for (const char* row : {"'source', 's1'", "'source', 's8'", "'memory', 'm6'"})
                    db.execute(std::string("INSERT INTO embeddings VALUES (") + row + ", 'model', 0, x'', 'h', 0)");
            });
        },
        [&] {
            store->write([](Database& db) {
                db.execute("UPDATE memories SET status = 'superseded' WHERE id = 'm0'");
                db.execute("UPDATE memories SET status = 'active' WHERE id = 'm4'");
                db.execute("UPDATE memories SET statement = 'edited', updated_at = ? WHERE id = 'm5'", {Date(400)});
            });
        },
        [&] { store->write([](Database& db) { db.execute("DELETE FROM embeddings WHERE target_id = 's1'"); }); },
        [&] {
            auto n = store->node(TypedID<Node>("n1"));
            ASSERT_TRUE(n);
            n->name = "Renamed";
            store->upsertNode(*n);
        },
        [&] { store->deleteSources({TypedID<SourceRecord>("s2"), TypedID<SourceRecord>("s7")}); },
        [&] { store->deleteNode(TypedID<Node>("n5")); },
        [&] { memory("m9", "a late statement", 50, "active"); },
    };
    size_t slices = 0;
    for (;; ++slices) {
        if (slices < changes.size()) changes[slices]();
        expectSameAsScan("slice " + std::to_string(slices));
        if (!store->write([](Database& db) { return EmbeddingTexts::fillQueue("model", 2, db); })) break;
        EXPECT_FALSE(store->read([](Database& db) { return EmbeddingTexts::isQueued("model", db); }));
    }
    EXPECT_GT(slices, changes.size()) << "every change lands while the fill is under way";
    EXPECT_TRUE(store->read([](Database& db) { return EmbeddingTexts::isQueued("model", db); }));
    expectSameAsScan("filled");

    // A fill left unfinished by a closed store goes on with the next vectors; a model whose
    // vectors are all deleted loses its unfinished fill with its queue.
    store->write([](Database& db) {
        EmbeddingTexts::startQueue("third", db);
        EmbeddingTexts::fillQueue("third", 3, db);
        EmbeddingTexts::startQueue("fourth", db);
    });
    store.reset();
    store = openFileStore(tmp / "daxel.sqlite");
    embed({src("s3")}, "third");
    store->deleteEmbeddings("fourth");
    const auto fills = store->read([](Database& db) {
        return db.fetchTexts("SELECT DISTINCT model_id FROM embedding_queue_fills ORDER BY model_id");
    });
    EXPECT_TRUE(fills.empty()) << fills.front();
    EXPECT_TRUE(store->read([](Database& db) { return EmbeddingTexts::isQueued("third", db); }));
    EXPECT_FALSE(store->read([](Database& db) { return EmbeddingTexts::isQueued("fourth", db); }));
    for (const std::string model : {"third", "fourth"}) {
        auto items = store->itemsNeedingEmbedding(
            model, {SearchTargetKind::memory, SearchTargetKind::node, SearchTargetKind::source}, 100);
        std::vector<std::string> got, expected;
        for (const auto& item : items) got.push_back(item.target.rawID());
        store->read([&](Database& db) {
            for (auto kind : {SearchTargetKind::memory, SearchTargetKind::node, SearchTargetKind::source})
                for (auto& id : scannedPending(kind, model, 100, db)) expected.push_back(id);
        });
        EXPECT_EQ(got, expected) << model;
    }

    // Wiping the store ends an unfinished fill: the row numbers start again, and a fill that
    // went on from its old place would skip the records stored after the wipe.
    store->write([](Database& db) {
        EmbeddingTexts::startQueue("fifth", db);
        for (int i = 0; i < 3; ++i) EmbeddingTexts::fillQueue("fifth", 2, db);
    });
    store->wipeAll();
    for (int i = 0; i < 4; ++i) source("w" + std::to_string(i), "after the wipe " + std::to_string(i), 500 + i);
    EXPECT_TRUE(store->read([](Database& db) { return EmbeddingTexts::isQueued("fifth", db); }));
    std::vector<std::string> pendingAfterWipe;
    for (const auto& item : store->itemsNeedingEmbedding("fifth", {SearchTargetKind::source}, 10))
        pendingAfterWipe.push_back(item.target.rawID());
    EXPECT_EQ(pendingAfterWipe, (std::vector<std::string>{"w3", "w2", "w1", "w0"}));
}


TEST_F(PendingListTest, AFillCutShortByAKillGoesOnFromItsLastSliceAndQueuesEveryTargetOnce) {
    for (int i = 0; i < 23; ++i) source("s" + std::to_string(i), "text " + std::to_string(i), 100 + i / 4);
    for (int i = 0; i < 5; ++i) memory("m" + std::to_string(i), "statement " + std::to_string(i), 100 + i, "active");
    for (int i = 0; i < 4; ++i) node("n" + std::to_string(i), "Name " + std::to_string(i), 100 + i);
    store->write([](Database& db) { EmbeddingTexts::startQueue("model", db); });
    for (int i = 0; i < 3; ++i) store->write([](Database& db) { EmbeddingTexts::fillQueue("model", 4, db); });
    const auto filledThrough = [&] {
        return store->read([](Database& db) {
            return db.fetchTexts("SELECT target_type || ':' || filled_through FROM embedding_queue_fills "
                                 "WHERE model_id = 'model' ORDER BY target_type");
        });
    };
    const auto before = filledThrough();
    // A slice the process dies in leaves nothing: neither queued rows nor its place.
    EXPECT_ANY_THROW(store->write([](Database& db) {
        EmbeddingTexts::fillQueue("model", 4, db);
        throw std::runtime_error("killed");
    }));
    EXPECT_EQ(filledThrough(), before);

    // The files as a kill leaves them: the committed slices in the log, no close.
    const auto crashed = tmp / "crashed";
    std::filesystem::create_directories(crashed);
    for (const char* suffix : {"", "-wal"})
        if (std::filesystem::exists(tmp / ("daxel.sqlite" + std::string(suffix))))
            std::filesystem::copy_file(tmp / ("daxel.sqlite" + std::string(suffix)),
                                       crashed / ("daxel.sqlite" + std::string(suffix)));
    store = openFileStore(crashed / "daxel.sqlite");
    EXPECT_EQ(filledThrough(), before);
    EXPECT_FALSE(store->read([](Database& db) { return EmbeddingTexts::isQueued("model", db); }));

    // A record stored after the restart, then the next vectors finish the fill.
    source("late", "a record stored after the restart", 300);
    embed({SearchTarget::source(TypedID<SourceRecord>("s5"))});
    EXPECT_TRUE(store->read([](Database& db) { return EmbeddingTexts::isQueued("model", db); }));
    const auto [queued, pending] = store->read([](Database& db) {
        auto queued = db.fetchTexts("SELECT target_type || ':' || target_id FROM embedding_queue "
                                    "WHERE model_id = 'model' ORDER BY 1");
        std::vector<std::string> pending;
        for (auto kind : {SearchTargetKind::memory, SearchTargetKind::node, SearchTargetKind::source})
            for (auto& id : scannedPending(kind, "model", 1000, db)) pending.push_back(std::string(enumText(kind)) + ":" + id);
        std::sort(pending.begin(), pending.end());
        return std::pair{queued, pending};
    });
    EXPECT_EQ(queued.size(), 5u + 4u + 24u - 1u);
    EXPECT_EQ(queued, pending);
    expectSameAsScan("filled after the restart");
}

TEST_F(PendingListTest, AFileOfTheEarlierFormatQueuesItsEmbeddedModelsWhenMigrated) {
    store.reset();
    const auto file = tmp / "earlier.sqlite";
    {
        // The file as the earlier version left it: targets, and vectors of two models.
        DatabasePool pool(file.string(), DatabaseOpener::configuration(false));
        DatabaseMigrator earlier;
        const std::vector<std::string>& (*lists[])() = {&StoreSchema::v1Statements, &StoreSchema::v2Statements,
                                                         &StoreSchema::v3Statements};
        for (size_t i = 0; i < 3; ++i)
            earlier.registerMigration(std::string(StoreSchema::allMigrations[i]), [list = lists[i]](Database& db) {
                for (const auto& sql : list()) db.executeScript(sql);
            });
        earlier.migrate(pool);
        pool.write([](Database& db) {
            for (int i = 0; i < 6; ++i) {
                SourceRecord r;
                r.id = TypedID<SourceRecord>("s" + std::to_string(i));
                r.capturedAt = r.lastSeenAt = Date(100 + i / 2);
                r.app.name = "App";
                r.text = "text " + std::to_string(i);
                r.contentHash = "h" + std::to_string(i);
                SourceRows::insert(r, db);
            }
            for (const char* row : {"'s1', 'model'", "'s4', 'model'", "'s2', 'other'"})
                db.execute(std::string("INSERT INTO embeddings VALUES ('source', ") + row + ", 0, x'', 'h', 0)");
        });
    }
    store = openFileStore(file);
    const auto applied = store->appliedMigrations();
    EXPECT_NE(std::find(applied.begin(), applied.end(), "v4_embedding_queue"), applied.end());
    const auto queued = store->read([](Database& db) {
        return db.fetchTexts("SELECT model_id FROM embedding_queue_models ORDER BY model_id");
    });
    EXPECT_EQ(queued, (std::vector<std::string>{"model", "other"}));
    expectSameAsScan("migrated");
    EXPECT_EQ(pendingIDs({SearchTargetKind::source}, 10), (std::vector<std::string>{"s5", "s3", "s2", "s0"}));
}

}  // namespace
}  // namespace daxel
