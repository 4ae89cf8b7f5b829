#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

#include "DaxelStore/Vectors/VectorChangeLog.hpp"
#include "DaxelStore/Vectors/VectorIndexCache.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::openFileStore;
using testing::TempFolder;
using Floats = std::vector<float>;

SearchTarget src(const std::string& id) { return SearchTarget::source(TypedID<SourceRecord>(id)); }
SearchTarget mem(const std::string& id) { return SearchTarget::memory(TypedID<Memory>(id)); }

TEST(VectorMath, Normalisation) {
    auto n = VectorMath::normalized(Floats{3, 4});
    ASSERT_TRUE(n);
    EXPECT_FLOAT_EQ((*n)[0], 0.6f);
    EXPECT_FLOAT_EQ((*n)[1], 0.8f);
    const float inf = std::numeric_limits<float>::infinity();
    for (const Floats& bad : {Floats{}, Floats{0, 0, 0}, Floats{1, std::nanf(""), 1}, Floats{1, inf}, Floats{1e30f, 1e30f}})
        EXPECT_FALSE(VectorMath::normalized(bad));
    // No lower floor: a tiny vector still becomes unit length.
    auto tiny = VectorMath::normalized(Floats{1e-18f, 0});
    ASSERT_TRUE(tiny);
    EXPECT_NEAR((*tiny)[0], 1.0f, 1e-6);
    EXPECT_TRUE(VectorMath::normalized(Floats{1e-22f}));
}

TEST(VectorMath, BlobCoding) {
    auto bytes = VectorMath::encode(Floats{1.0f, -2.5f});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x20, 0xc0}));
    Floats out{9};
    EXPECT_TRUE(VectorMath::appendDecoded(bytes, 2, out));
    EXPECT_EQ(out, (Floats{9, 1.0f, -2.5f}));
    EXPECT_FALSE(VectorMath::appendDecoded(bytes, 3, out));
    EXPECT_FALSE(VectorMath::appendDecoded(bytes, 0, out));
    EXPECT_FALSE(VectorMath::appendDecoded(std::span<const uint8_t>(bytes).first(7), 2, out));
    EXPECT_EQ(out.size(), 3u) << "a refused blob changes nothing";
    EXPECT_TRUE(VectorMath::encode(Floats{}).empty());
}

TEST(VectorMath, ScoringIsADotProductPerRow) {
    std::mt19937 rng(7);
    std::normal_distribution<float> dist;
    for (size_t d : {1u, 7u, 16u, 37u, 512u}) {
        const size_t rows = 9;
        Floats m(rows * d), q(d), scores(rows);
        for (auto& v : m) v = dist(rng);
        for (auto& v : q) v = dist(rng);
        VectorMath::scoreRows(m, rows, d, q, scores);
        for (size_t i = 0; i < rows; ++i) {
            double expected = 0;
            for (size_t j = 0; j < d; ++j) expected += double(m[i * d + j]) * q[j];
            EXPECT_NEAR(scores[i], expected, 1e-3 * std::sqrt(double(d))) << d;
        }
    }
}

TEST(VectorMatrix, RowsAreOverwrittenAppendedAndSwapRemoved) {
    VectorMatrix m;
    m.apply(src("a"), Floats{1, 0});
    EXPECT_EQ(m.dimensions, 2);
    m.apply(src("b"), Floats{0, 1});
    m.apply(src("c"), Floats{1, 1});
    m.apply(src("a"), Floats{2, 2});
    EXPECT_EQ(m.targets, (std::vector<SearchTarget>{src("a"), src("b"), src("c")}));
    EXPECT_EQ(m.values, (Floats{2, 2, 0, 1, 1, 1}));
    m.apply(src("a"), std::nullopt);  // the last row takes its place
    EXPECT_EQ(m.targets, (std::vector<SearchTarget>{src("c"), src("b")}));
    EXPECT_EQ(m.values, (Floats{1, 1, 0, 1}));
    EXPECT_EQ(m.rows.at(src("c")), 0u);
    m.apply(src("b"), Floats{1, 2, 3});  // another dimension never enters: the target leaves
    EXPECT_EQ(m.targets, (std::vector<SearchTarget>{src("c")}));
    m.apply(src("zzz"), Floats{});
    m.apply(src("c"), Floats{});
    EXPECT_EQ(m.count(), 0u);
    EXPECT_EQ(m.dimensions, 2) << "the dimension stays when the last row goes";
    m.apply(src("d"), Floats{1, 2, 3});
    EXPECT_EQ(m.dimensions, 3);
    EXPECT_EQ(m.rows.size(), 1u);
}

VectorCacheUpdate rowsUpdate(std::string model, SearchTarget t, std::optional<Floats> v) {
    return VectorCacheUpdate::rows({VectorChange{std::move(t), std::move(model), std::move(v)}});
}

std::vector<SearchTarget> targetsOf(const std::shared_ptr<SharedVectorMatrix>& m) {
    return m->read([](const VectorMatrix& matrix, uint64_t) { return matrix.targets; });
}

TEST(VectorIndexCache, UpdatesWithoutLoadsLeaveNoHistory) {
    VectorIndexCache cache;
    cache.apply(rowsUpdate("m", src("a"), Floats{1}));
    cache.apply(VectorCacheUpdate::reset());
    EXPECT_EQ(cache.generation(), 2u);
    EXPECT_EQ(cache.historyCount(), 0u);
    EXPECT_EQ(cache.cachedMatrix("m"), nullptr);
}

TEST(VectorIndexCache, ALoadReplaysTheWritesThatRacedIt) {
    VectorIndexCache cache;
    auto start = cache.beginLoad("m");
    ASSERT_EQ(start.matrix, nullptr);
    // Committed while the load read an older snapshot (which had a and b).
    cache.apply(rowsUpdate("m", src("c"), Floats{0, 1}));
    cache.apply(rowsUpdate("m", src("a"), std::nullopt));
    cache.apply(rowsUpdate("other", src("x"), Floats{1, 0}));
    EXPECT_EQ(cache.historyCount(), 3u);
    VectorMatrix snapshot({src("a"), src("b")}, 2, Floats{1, 0, 1, 1});
    auto m = cache.finishLoad(snapshot, "m", start.generation);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(targetsOf(m), (std::vector<SearchTarget>{src("c"), src("b")}));  // c took a's row
    EXPECT_EQ(cache.cachedMatrix("m"), m);
    EXPECT_EQ(cache.historyCount(), 0u);
    EXPECT_EQ(cache.loadsInFlightCount(), 0u);
    // Later updates change the cached matrix in place, and a second begin answers it at once.
    cache.apply(rowsUpdate("m", src("d"), Floats{1, 0}));
    EXPECT_EQ(targetsOf(m).size(), 3u);
    EXPECT_EQ(cache.beginLoad("m").matrix, m);
}

TEST(VectorIndexCache, AResetDuringALoadKeepsItsMatrixOutOfTheCache) {
    VectorIndexCache cache;
    auto start = cache.beginLoad("m");
    cache.apply(VectorCacheUpdate::reset());
    auto m = cache.finishLoad(VectorMatrix({src("a")}, 1, Floats{1}), "m", start.generation);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(targetsOf(m), std::vector<SearchTarget>{src("a")});
    EXPECT_EQ(cache.cachedMatrix("m"), nullptr);
    EXPECT_EQ(cache.historyCount(), 0u);
}

TEST(VectorIndexCache, OverlappingLoadsOfOneModel) {
    VectorIndexCache cache;
    auto first = cache.beginLoad("m");       // at generation 0
    cache.apply(rowsUpdate("m", src("x"), Floats{1}));  // generation 1
    auto second = cache.beginLoad("m");      // at generation 1
    cache.apply(rowsUpdate("m", src("y"), Floats{1}));  // generation 2
    auto a = cache.finishLoad(VectorMatrix(), "m", first.generation);
    EXPECT_EQ(targetsOf(a), (std::vector<SearchTarget>{src("x"), src("y")}));
    EXPECT_EQ(cache.historyCount(), 1u) << "only what the second load still needs";
    auto b = cache.finishLoad(VectorMatrix({src("other")}, 1, Floats{1}), "m", second.generation);
    EXPECT_EQ(b, a) << "the matrix stored first wins";
    EXPECT_EQ(cache.historyCount(), 0u);
    // A failed load only cleans up.
    auto failed = cache.beginLoad("n");
    cache.apply(rowsUpdate("n", src("z"), Floats{1}));
    EXPECT_EQ(cache.finishLoad(std::nullopt, "n", failed.generation), nullptr);
    EXPECT_EQ(cache.loadsInFlightCount(), 0u);
    EXPECT_EQ(cache.historyCount(), 0u);
    EXPECT_EQ(cache.cachedMatrix("n"), nullptr);
}

// MARK: - The store's vector writes

class StoreVectorTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite"); }

    static void putVector(Database& db, const SearchTarget& t, const std::string& model, const Floats& v,
                          std::optional<int64_t> dims = std::nullopt) {
        db.execute("INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, content_hash, "
                   "updated_at) VALUES (?, ?, ?, ?, ?, 'h', '2024-01-01 00:00:00.000') "
                   "ON CONFLICT(target_type, target_id, model_id) DO UPDATE SET dimensions = excluded.dimensions, "
                   "vector = excluded.vector",
                   {t.kind(), t.rawID(), model, dims.value_or(static_cast<int64_t>(v.size())), VectorMath::encode(v)});
    }
    void put(const SearchTarget& t, const Floats& v, const std::string& model = "model") {
        store->writeInvalidatingVectors([&](Database& db) { putVector(db, t, model, v); });
    }
    VectorMatrix load(const std::string& model = "model") {
        return store->read([&](Database& db) { return SQLiteMemoryStore::loadMatrix(model, db); });
    }
    void source(const std::string& id) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.app.name = "App";
        r.text = "text " + id;
        r.contentHash = "h-" + id;
        store->insertSource(r);
    }
    void memory(const std::string& id, const char* status = "active") {
        store->write([&](Database& db) {
            db.execute("INSERT INTO memories (id, layer, kind, statement, confidence, status, provenance_json, "
                       "created_at, updated_at) VALUES (?, 'extracted', 'fact', 's', 0.5, ?, '{}', "
                       "'2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')",
                       {id, status});
        });
    }
    std::vector<std::string> neighbours(const Floats& v, int64_t limit, float minimum = -1,
                                        SearchFilters filters = SearchFilters::unfiltered(),
                                        const std::string& model = "model") {
        std::vector<std::string> out;
        for (const auto& h : store->nearestNeighbors(VectorQuery{v, model, filters, limit, minimum}))
            out.push_back(h.target.rawID());
        return out;
    }

    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(StoreVectorTest, TheMatrixHoldsTheMostCommonDimension) {
    store->writeInvalidatingVectors([](Database& db) {
        for (int i = 0; i < 3; ++i) putVector(db, src("small" + std::to_string(i)), "model", Floats(384, 1));
        for (int i = 0; i < 5; ++i) putVector(db, src("big" + std::to_string(i)), "model", Floats(512, 1));
        putVector(db, mem("m1"), "model", Floats(512, 1));
        putVector(db, src("broken"), "model", Floats(3, 1), 512);  // wrong blob length: left out
        putVector(db, SearchTarget::node(TypedID<Node>("n1")), "model", Floats(512, 1));
    });
    VectorMatrix m = load();
    EXPECT_EQ(m.dimensions, 512);
    ASSERT_EQ(m.count(), 7u);
    // Memories, then nodes, then sources, each by identifier.
    EXPECT_EQ(m.targets.front(), mem("m1"));
    EXPECT_EQ(m.targets[1].kind(), SearchTargetKind::node);
    EXPECT_EQ(m.targets[2], src("big0"));
    store->writeInvalidatingVectors([](Database& db) {
        db.execute("DELETE FROM embeddings WHERE dimensions = 512 AND target_type != 'source'");
        db.execute("DELETE FROM embeddings WHERE target_id = 'big4' OR target_id = 'broken'");
        putVector(db, src("small3"), "model", Floats(384, 1));
    });
    EXPECT_EQ(load().dimensions, 512) << "four and four: the larger dimension";
    EXPECT_EQ(load().count(), 4u);
    store->writeInvalidatingVectors([](Database& db) { putVector(db, src("zero"), "zeros", Floats{}, 0); });
    VectorMatrix empty = load("zeros");
    EXPECT_EQ(empty.dimensions, 0);
    EXPECT_EQ(empty.count(), 0u);
}

TEST_F(StoreVectorTest, TheMatrixIsOrderedByTypeAndIdentifierWithItsRows) {
    std::vector<SearchTarget> written;
    for (int i = 0; i < 60; ++i) {
        std::string id = "id-" + std::to_string((i * 37) % 60);
        written.push_back(i % 3 == 0 ? src(id) : i % 3 == 1 ? mem(id) : SearchTarget::node(TypedID<Node>(id)));
    }
    store->writeInvalidatingVectors([&](Database& db) {
        for (size_t i = 0; i < written.size(); ++i) putVector(db, written[i], "model", {static_cast<float>(i), 1});
    });
    VectorMatrix m = load();
    ASSERT_EQ(m.count(), written.size());
    auto key = [](const SearchTarget& t) { return std::string(enumText(t.kind())) + "/" + t.rawID(); };
    for (size_t i = 1; i < m.count(); ++i) EXPECT_LT(key(m.targets[i - 1]), key(m.targets[i]));
    for (size_t i = 0; i < m.count(); ++i) {
        size_t original = static_cast<size_t>(std::find(written.begin(), written.end(), m.targets[i]) - written.begin());
        EXPECT_EQ(m.row(i)[0], static_cast<float>(original)) << "each row keeps its own vector";
        EXPECT_EQ(m.rows.at(m.targets[i]), i);
    }
}

TEST_F(StoreVectorTest, InvalidatingWritesKeepTheCachedMatrixCurrent) {
    source("a");
    source("b");
    source("c");
    put(src("a"), {1, 0});
    put(src("b"), {0, 1});
    EXPECT_EQ(neighbours({1, 0}, 5), (std::vector<std::string>{"a", "b"}));
    auto cached = store->vectorCache().cachedMatrix("model");
    ASSERT_NE(cached, nullptr);

    const uint64_t before = store->vectorCache().generation();
    store->writeInvalidatingVectors([](Database& db) { db.execute("UPDATE source_records SET seen_count = 2"); });
    EXPECT_EQ(store->vectorCache().generation(), before) << "no embedding row touched";

    put(src("c"), {1, 1});
    EXPECT_EQ(targetsOf(cached), (std::vector<SearchTarget>{src("a"), src("b"), src("c")}));
    store->writeInvalidatingVectors([](Database& db) { db.execute("DELETE FROM embeddings WHERE target_id = 'a'"); });
    EXPECT_EQ(targetsOf(cached), (std::vector<SearchTarget>{src("c"), src("b")}));
    EXPECT_EQ(neighbours({1, 0}, 5), (std::vector<std::string>{"c", "b"}));

    // Inserted and deleted within one write: the change carries no vector and removes nothing.
    store->writeInvalidatingVectors([](Database& db) {
        putVector(db, src("ghost"), "model", Floats{1, 0});
        db.execute("DELETE FROM embeddings WHERE target_id = 'ghost'");
    });
    EXPECT_EQ(targetsOf(cached).size(), 2u);
}

TEST_F(StoreVectorTest, AFailedWriteLeavesNoRowsNoLogAndNoCacheChange) {
    put(src("a"), {1, 0});
    store->nearestNeighbors(VectorQuery{{1, 0}, "model", SearchFilters::unfiltered(), 1, 0});
    const uint64_t before = store->vectorCache().generation();
    DaxelError e = captureDaxelError([&] {
        store->writeInvalidatingVectors([](Database& db) {
            putVector(db, src("b"), "model", Floats{0, 1});
            throw DaxelError::invalidInput("stop");
        });
    });
    EXPECT_EQ(e, DaxelError::invalidInput("stop"));
    EXPECT_EQ(store->vectorCache().generation(), before);
    EXPECT_EQ(targetsOf(store->vectorCache().cachedMatrix("model")).size(), 1u);
    store->write([](Database& db) {
        EXPECT_EQ(db.fetchInt64("SELECT COUNT(*) FROM embeddings"), 1);
        EXPECT_EQ(db.fetchInt64("SELECT COUNT(*) FROM temp.vector_changes"), 0);
    });
}

TEST_F(StoreVectorTest, ResettingWritesEmptyTheCacheWhateverHappens) {
    source("a");
    put(src("a"), {1, 0});
    neighbours({1, 0}, 1);
    ASSERT_NE(store->vectorCache().cachedMatrix("model"), nullptr);
    store->writeResettingVectors([](Database& db) { db.execute("DELETE FROM embeddings WHERE model_id = 'none'"); });
    EXPECT_EQ(store->vectorCache().cachedMatrix("model"), nullptr);

    neighbours({1, 0}, 1);
    EXPECT_THROW(store->writeResettingVectors([](Database&) { throw DaxelError::storage("boom"); }), DaxelError);
    EXPECT_EQ(store->vectorCache().cachedMatrix("model"), nullptr);

    store.reset();
    SQLiteMemoryStore ro(StoreLocation::file(tmp / "daxel.sqlite"), true, nullptr);
    EXPECT_EQ(ro.nearestNeighbors(VectorQuery{{1, 0}, "model", SearchFilters::unfiltered(), 1, 0}).size(), 1u);
    ASSERT_NE(ro.vectorCache().cachedMatrix("model"), nullptr);
    bool ran = false;
    EXPECT_EQ(captureDaxelError([&] { ro.writeResettingVectors([&](Database&) { ran = true; }); }),
              DaxelError::storage("The database is open read-only."));
    EXPECT_FALSE(ran);
    EXPECT_EQ(ro.vectorCache().cachedMatrix("model"), nullptr);
    EXPECT_EQ(captureDaxelError([&] { ro.writeInvalidatingVectors([&](Database&) { ran = true; }); }),
              DaxelError::storage("The database is open read-only."));
    EXPECT_FALSE(ran);
}

TEST_F(StoreVectorTest, ALoadRacingACommitStillHoldsTheCommittedVector) {
    put(src("a"), {1, 0});
    // The load takes its snapshot, then a write commits, then the load finishes.
    auto start = store->vectorCache().beginLoad("model");
    VectorMatrix snapshot = load();
    put(src("b"), {0, 1});
    auto m = store->vectorCache().finishLoad(snapshot, "model", start.generation);
    EXPECT_EQ(targetsOf(m), (std::vector<SearchTarget>{src("a"), src("b")}));
    // A snapshot that already held the write gives the same matrix.
    store->writeResettingVectors([](Database&) {});
    start = store->vectorCache().beginLoad("model");
    put(src("c"), {1, 1});
    m = store->vectorCache().finishLoad(load(), "model", start.generation);
    EXPECT_EQ(targetsOf(m), (std::vector<SearchTarget>{src("a"), src("b"), src("c")}));
    // A model deletion during the load: this search is served, nothing is stored.
    store->writeResettingVectors([](Database&) {});
    start = store->vectorCache().beginLoad("model");
    snapshot = load();
    store->writeResettingVectors([](Database& db) { db.execute("DELETE FROM embeddings WHERE model_id = 'other'"); });
    m = store->vectorCache().finishLoad(snapshot, "model", start.generation);
    EXPECT_EQ(targetsOf(m).size(), 3u);
    EXPECT_EQ(store->vectorCache().cachedMatrix("model"), nullptr);
}

TEST_F(StoreVectorTest, NearestNeighbourTable) {
    for (const char* id : {"s1", "s2", "s3", "s4"}) source(id);
    memory("m-active");
    memory("m-old", "superseded");
    store->writeInvalidatingVectors([](Database& db) {
        putVector(db, src("s1"), "model", {1, 0, 0});
        putVector(db, src("s2"), "model", {0.6f, 0.8f, 0});
        putVector(db, src("s4"), "model", {0.6f, 0.8f, 0});  // ties s2
        putVector(db, src("s3"), "model", {0, 0, 1});
        putVector(db, mem("m-active"), "model", {0.8f, 0.6f, 0});
        putVector(db, mem("m-old"), "model", {1, 0, 0});
        putVector(db, src("deleted"), "model", {1, 0, 0});  // its record does not exist
    });
    using Ids = std::vector<std::string>;
    EXPECT_EQ(neighbours({2, 0, 0}, 10, 0.5f), (Ids{"s1", "m-active", "s2", "s4"}));
    auto hits = store->nearestNeighbors(VectorQuery{{5, 0, 0}, "model", SearchFilters::unfiltered(), 1, 0});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].similarity, 1.0f);
    // A score equal to the floor is kept: s2 and s4 score exactly 0.6 against this query.
    EXPECT_EQ(neighbours({1, 0, 0}, 10, 0.6f), (Ids{"s1", "m-active", "s2", "s4"}));
    EXPECT_EQ(neighbours({1, 0, 0}, 10, std::nextafter(0.6f, 1.0f)), (Ids{"s1", "m-active"}));
    // Inactive memories when asked for.
    SearchFilters all = SearchFilters::unfiltered();
    all.includeInactiveMemories = true;
    EXPECT_EQ(neighbours({1, 0, 0}, 2, 0.5f, all), (Ids{"m-old", "s1"}));
    SearchFilters memoriesOnly = SearchFilters::unfiltered();
    memoriesOnly.targetKinds = {SearchTargetKind::memory};
    EXPECT_EQ(neighbours({1, 0, 0}, 10, -1, memoriesOnly), Ids{"m-active"});
    SearchFilters none = SearchFilters::unfiltered();
    none.targetKinds.clear();
    EXPECT_EQ(neighbours({1, 0, 0}, 10, -1, none), Ids{});
    SearchFilters otherApp = SearchFilters::unfiltered();
    otherApp.appBundleIDs = std::set<std::string>{"com.else"};
    EXPECT_EQ(neighbours({1, 0, 0}, 10, -1, otherApp), Ids{});
    // Nothing to search with.
    EXPECT_EQ(neighbours({0, 0, 0}, 10), Ids{});
    EXPECT_EQ(neighbours({1, 0}, 10), Ids{}) << "another dimension";
    EXPECT_EQ(neighbours({1, 0, 0}, 10, -1, SearchFilters::unfiltered(), "unknown-model"), Ids{});
}

TEST_F(StoreVectorTest, ALimitOfZeroTouchesNothing) {
    put(src("a"), {1, 0});
    EXPECT_EQ(neighbours({1, 0}, 0), std::vector<std::string>{});
    EXPECT_EQ(store->vectorCache().cachedMatrix("model"), nullptr);
    EXPECT_EQ(store->vectorCache().loadsInFlightCount(), 0u);
}

TEST_F(StoreVectorTest, CandidatesAreConfirmedInBatches) {
    // 200 candidates by falling similarity; only the 70th to the 74th exist as records.
    store->writeInvalidatingVectors([](Database& db) {
        for (int i = 0; i < 200; ++i) {
            float angle = 0.001f * static_cast<float>(i);
            char id[16];
            std::snprintf(id, sizeof id, "c%03d", i);
            putVector(db, src(id), "model", {std::cos(angle), std::sin(angle)});
        }
    });
    for (int i = 69; i < 74; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "c%03d", i);
        source(id);
    }
    EXPECT_EQ(neighbours({1, 0}, 5), (std::vector<std::string>{"c069", "c070", "c071", "c072", "c073"}));
    EXPECT_EQ(neighbours({1, 0}, 3), (std::vector<std::string>{"c069", "c070", "c071"}));
}

TEST_F(StoreVectorTest, SearchesRunWhileWritesChangeTheSharedMatrix) {
    for (int i = 0; i < 40; ++i) source("s" + std::to_string(i));
    store->writeInvalidatingVectors([](Database& db) {
        for (int i = 0; i < 40; ++i)
            putVector(db, src("s" + std::to_string(i)), "model", {1, static_cast<float>(i) / 40});
    });
    std::atomic<bool> stop{false};
    std::atomic<int> searches{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                auto hits = store->nearestNeighbors(VectorQuery{{1, 0.5f}, "model", SearchFilters::unfiltered(), 5, 0});
                EXPECT_LE(hits.size(), 5u);
                for (size_t i = 1; i < hits.size(); ++i) EXPECT_GE(hits[i - 1].similarity, hits[i].similarity);
                ++searches;
            }
        });
    }
    std::mt19937 rng(3);
    for (int step = 0; step < 150; ++step) {
        std::string id = "s" + std::to_string(rng() % 40);
        if (rng() % 3 == 0) {
            store->writeInvalidatingVectors(
                [&](Database& db) { db.execute("DELETE FROM embeddings WHERE target_id = ?", {id}); });
        } else {
            float y = static_cast<float>(rng() % 100) / 50;
            store->writeInvalidatingVectors([&](Database& db) { putVector(db, src(id), "model", {1, y}); });
        }
        if (step % 50 == 0) store->writeResettingVectors([](Database&) {});
    }
    while (searches < 30) std::this_thread::yield();
    stop = true;
    for (auto& t : readers) t.join();
    // The cached matrix agrees with the table.
    neighbours({1, 0}, 1);
    auto cached = targetsOf(store->vectorCache().cachedMatrix("model"));
    auto table = load().targets;
    EXPECT_EQ(std::set<SearchTarget>(cached.begin(), cached.end()), std::set<SearchTarget>(table.begin(), table.end()));
}

}  // namespace
}  // namespace daxel
