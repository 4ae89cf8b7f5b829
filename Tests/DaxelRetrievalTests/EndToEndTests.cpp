#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelStore/Database/StoreLocation.hpp"
#include "FakeRetrievalStore.hpp"

namespace daxel {
namespace {

using namespace daxel::testing;
constexpr double kEndToEndHour = 3600;

/// A memory database file in a fresh temporary folder, filled with a small week of evidence.
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        folder = std::filesystem::temp_directory_path() /
                 ("daxel-retrieval-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = folder / "daxel.sqlite";
        store = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(file), false, clock);

        const Date tuesday = *calendar->date(2026, 4, 14);
        add("s-tue-morning", "Reviewed the Atlas pricing draft with Dana", tuesday.adding(10 * kEndToEndHour), "Slack",
            "com.tinyspeck.slack", "#atlas");
        add("s-tue-evening", "Wrote the launch checklist", tuesday.adding(16 * kEndToEndHour), "Notes", "com.apple.Notes",
            "Launch");
        add("s-code", "Atlas pricing tests are failing in the tier module", now.adding(-2 * kEndToEndHour),
            "Visual Studio Code", "com.microsoft.VSCode", "tiers.ts");
        add("s-xcode", "Atlas pricing build settings", now.adding(-3 * kEndToEndHour), "Xcode", "com.apple.dt.Xcode",
            "Build");
        add("s-monday", "Budget review for the quarter", tuesday.adding(-20 * kEndToEndHour), "Mail", "com.apple.mail",
            "Budget");
        add("s-semantic", "Cost model for the new plans", now.adding(-kEndToEndHour), "Notes", "com.apple.Notes", "Costs");

        // Vectors for two of the records, stored the way the pipeline stores them: against the
        // text the store hands out to embed.
        const std::map<std::string, std::vector<float>> vectors{{"s-semantic", {0.9f, 0.1f, 0}},
                                                                {"s-monday", {0, 1, 0}}};
        std::vector<EmbeddingRecord> records;
        for (const auto& item : store->itemsNeedingEmbedding("fake-model", {SearchTargetKind::source}, 100))
            if (auto v = vectors.find(item.target.rawID()); v != vectors.end())
                records.push_back({item.target, "fake-model", v->second, item.contentHash, now});
        ASSERT_EQ(records.size(), 2u);
        store->upsertEmbeddings(records);
    }
    void TearDown() override {
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    void add(const char* id, const char* text, Date at, const char* app, const char* bundle, const char* title) {
        SourceRecord r = sourceRecord(id, text, at, app, bundle, title);
        r.contentHash = ContentFingerprint::hash(text);
        r.seenCount = 1;
        store->insertSource(r);
    }
    HybridRetrievalEngine engine(std::shared_ptr<SQLiteMemoryStore> over, std::shared_ptr<EmbeddingProvider> embedder) {
        return HybridRetrievalEngine(std::make_shared<SQLiteRetrievalStore>(std::move(over)), std::move(embedder),
                                     clock, calendar, RetrievalTuning::defaultTuning());
    }
    static std::vector<std::string> ids(const RetrievalResult& r) {
        std::vector<std::string> out;
        for (const auto& item : r.items) out.push_back(item.target.rawID());
        return out;
    }
    static RetrievalQuery query(std::string text) {
        return RetrievalQuery{std::move(text), SearchFilters::unfiltered(), 10, 2, 50};
    }

    std::shared_ptr<const GregorianCalendar> calendar = std::make_shared<const GregorianCalendar>(TimeZone::utc());
    Date now = calendar->date(2026, 4, 15)->adding(15 * kEndToEndHour + 20 * 60);  // a Wednesday afternoon
    std::shared_ptr<const WallClock> clock = std::make_shared<FixedWallClock>(now);
    std::filesystem::path folder, file;
    std::shared_ptr<SQLiteMemoryStore> store;
};

TEST_F(DatabaseFixture, AKeywordQuestionFindsTheEvidenceWithSnippets) {
    auto embedder = std::make_shared<FakeEmbedder>();
    embedder->vectorFor["atlas pricing"] = {0, 0, 1};
    const auto out = engine(store, embedder).retrieveDetailed(query("atlas pricing"), {});
    EXPECT_TRUE(out.result.degradedSignals.empty());
    const auto found = ids(out.result);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{"s-tue-morning", "s-code", "s-xcode"}));
    for (const auto& item : out.result.items) {
        EXPECT_NE(item.snippet.find("\u00AB"), std::string::npos) << item.snippet;  // the index marks matches
        EXPECT_TRUE(out.sources.contains(TypedID<SourceRecord>(item.target.rawID())));
    }
    // Evidence narrowed to the application the question names, by whole words of its name.
    const auto inCode = engine(store, embedder).retrieve(query("atlas pricing in vs code"), {});
    EXPECT_EQ(ids(inCode), std::vector<std::string>{"s-code"});
}

TEST_F(DatabaseFixture, ATimeQuestionListsThatDaysActivity) {
    const auto out = engine(store, std::make_shared<FakeEmbedder>()).retrieveDetailed(query("what did I do last Tuesday"), {});
    ASSERT_TRUE(out.analysis.time.has_value());
    EXPECT_EQ(out.analysis.intent, QueryIntent::whatWasIDoing);
    EXPECT_EQ(out.effectiveFilters.capturedWithin,
              DateInterval::between(*calendar->date(2026, 4, 14), *calendar->date(2026, 4, 15)));
    EXPECT_TRUE(out.result.degradedSignals.empty());
    EXPECT_EQ(ids(out.result), (std::vector<std::string>{"s-tue-evening", "s-tue-morning"}));  // newest first
    for (const auto& item : out.result.items) EXPECT_TRUE(item.ranks.contains(RetrievalSignal::recency));
}

TEST_F(DatabaseFixture, VectorNeighboursAndTheReadOnlyServerWithoutEmbedder) {
    auto embedder = std::make_shared<FakeEmbedder>();
    embedder->vectorFor["spending outline"] = {1, 0, 0};
    const auto semantic = engine(store, embedder).retrieve(query("spending outline"), {});
    // No word matches; the nearest stored vector is close enough to stand on its own, the other
    // lies below the similarity floor.
    EXPECT_EQ(ids(semantic), std::vector<std::string>{"s-semantic"});
    EXPECT_EQ(semantic.items.front().ranks, (std::map<RetrievalSignal, int64_t>{{RetrievalSignal::vector, 1}}));

    auto readOnly = SQLiteMemoryStore::openReadOnly(file);
    const auto server = engine(readOnly, nullptr).retrieve(query("atlas pricing"), {});
    EXPECT_EQ(server.degradedSignals, (std::set{RetrievalSignal::vector}));
    EXPECT_EQ(server.items.size(), 3u);
    EXPECT_TRUE(engine(readOnly, nullptr).retrieve(query("?!"), {}).degradedSignals.empty());
}

TEST_F(DatabaseFixture, StoredMemoriesAndEntitiesAnswerAlongsideTheEvidence) {
    Node dana = nodeRecord("n-dana", NodeKind::person, "Dana Whitfield", {"Dana"}, 0.9, {"s-tue-morning"});
    dana.createdAt = dana.updatedAt = now;
    store->upsertNode(dana);
    store->insertMemory(memoryRecord("m-offsite", MemoryKind::decision, "We moved the offsite to May",
                                     now.adding(-kEndToEndHour), {"n-dana"}, {"s-tue-morning"}, 0.9));

    const auto decided = engine(store, nullptr).retrieveDetailed(query("what did we decide about the offsite"), {});
    EXPECT_EQ(decided.result.degradedSignals, (std::set{RetrievalSignal::vector}));
    ASSERT_FALSE(decided.result.items.empty());
    EXPECT_EQ(decided.result.items.front().target, SearchTarget::memory(TypedID<Memory>("m-offsite")));

    // A name in the question resolves to the stored person, also on the memory server's
    // read-only store.
    auto readOnly = SQLiteMemoryStore::openReadOnly(file);
    const auto named = engine(readOnly, nullptr).retrieveDetailed(query("What did Dana say about pricing?"), {});
    EXPECT_EQ(named.result.degradedSignals, (std::set{RetrievalSignal::vector}));
    const auto found = ids(named.result);
    EXPECT_NE(std::find(found.begin(), found.end(), "n-dana"), found.end()) << ::testing::PrintToString(found);
}

/// The database's reads, counting the snippets asked of it.
class SnippetCounting final : public RetrievalStore {
public:
    explicit SnippetCounting(std::shared_ptr<SQLiteMemoryStore> store) : inner(std::move(store)) {}
    SQLiteRetrievalStore inner;
    std::vector<std::vector<TextSnippetRequest>> asked;

    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids, std::stop_token t) override {
        return inner.sources(ids, t);
    }
    std::vector<SourceRecord> activity(const ActivityQuery& q, std::stop_token t) override { return inner.activity(q, t); }
    std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids, std::stop_token t) override {
        return inner.memories(ids, t);
    }
    std::vector<Memory> memories(const MemoryQuery& q, std::stop_token t) override { return inner.memories(q, t); }
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind,
                                std::stop_token t) override {
        return inner.findNodes(name, kind, t);
    }
    std::vector<Node> nodes(const NodeQuery& q, std::stop_token t) override { return inner.nodes(q, t); }
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids, std::stop_token t) override {
        return inner.nodes(ids, t);
    }
    GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& seeds, int64_t depth, int64_t most,
                                   const std::optional<std::set<EdgeKind>>& kinds, std::stop_token t) override {
        return inner.neighborhood(seeds, depth, most, kinds, t);
    }
    std::vector<TextSearchHit> searchText(const TextSearchQuery& q, std::stop_token t) override {
        return inner.searchText(q, t);
    }
    std::optional<std::vector<TextSearchHits>> searchTexts(const std::vector<TextSearchQuery>& q,
                                                           std::stop_token t) override {
        return inner.searchTexts(q, t);
    }
    std::vector<std::string> textSnippets(const std::vector<TextSnippetRequest>& r, std::stop_token t) override {
        asked.push_back(r);
        return inner.textSnippets(r, t);
    }
    std::vector<VectorHit> nearestNeighbors(const VectorQuery& q, std::stop_token t) override {
        return inner.nearestNeighbors(q, t);
    }
};

TEST_F(DatabaseFixture, SnippetsAreReadForTheKeptItemsOnlyAndAreTheSearchsOwn) {
    for (int i = 0; i < 30; ++i)
        add(("s-orbit-" + std::to_string(i)).c_str(), ("Orbit notes number " + std::to_string(i) + " of the survey").c_str(),
            now.adding(-(i + 5) * kEndToEndHour), "Notes", "com.apple.Notes", "Orbit");
    auto counting = std::make_shared<SnippetCounting>(store);
    HybridRetrievalEngine over(counting, nullptr, clock, calendar, RetrievalTuning::defaultTuning());
    RetrievalQuery asked = query("orbit notes");
    asked.limit = 3;
    const auto result = over.retrieve(asked, {});
    ASSERT_EQ(result.items.size(), 3u);
    ASSERT_EQ(counting->asked.size(), 1u);  // one read, for the three items of the thirty found
    EXPECT_EQ(counting->asked[0].size(), 3u);
    // Each item shows the snippet the store's own search of the question's words gives it.
    std::map<SearchTarget, std::string> searched;
    for (const auto& hit : store->searchText(TextSearchQuery{"orbit notes", SearchFilters::unfiltered(), 40}))
        searched.emplace(hit.target, hit.snippet);
    for (const auto& item : result.items) {
        ASSERT_TRUE(searched.contains(item.target)) << item.target.rawID();
        EXPECT_EQ(item.snippet, searched.at(item.target));
        EXPECT_NE(item.snippet.find("\u00AB"), std::string::npos) << item.snippet;
    }
}

}  // namespace
}  // namespace daxel
