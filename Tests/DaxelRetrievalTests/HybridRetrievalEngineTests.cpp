#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "DaxelCore/Support/Task.hpp"
#include "DaxelRetrieval/DaxelRetrievalModule.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "FakeRetrievalStore.hpp"

namespace daxel {
namespace {

using namespace daxel::testing;
const Date kEngineNow(800000000);
constexpr double kEngineHour = 3600;

/// A small memory: Dana and the Atlas project, evidence from several applications.
std::shared_ptr<FakeRetrievalStore> world() {
    auto store = std::make_shared<FakeRetrievalStore>();
    store->sourceRows = {
        sourceRecord("s-slack", "Dana shared the Atlas pricing draft", kEngineNow.adding(-1 * kEngineHour), "Slack",
                     "com.tinyspeck.slack", "#atlas"),
        sourceRecord("s-code", "Atlas pricing tests in the editor", kEngineNow.adding(-2 * kEngineHour), "Visual Studio Code",
                     "com.microsoft.VSCode"),
        sourceRecord("s-xcode", "Atlas pricing build settings", kEngineNow.adding(-3 * kEngineHour), "Xcode", "com.apple.dt.Xcode"),
        sourceRecord("s-research", "Atlas pricing research notes", kEngineNow.adding(-4 * kEngineHour), "Research",
                     "com.example.research"),
        sourceRecord("s-arc", "Atlas pricing page", kEngineNow.adding(-5 * kEngineHour), "Arc", "company.thebrowser.Browser",
                     "Pricing", "https://atlas.example.com/pricing"),
        sourceRecord("s-budget", "quarterly budget review", kEngineNow.adding(-30 * 24 * kEngineHour)),
    };
    Node dana = nodeRecord("n-dana", NodeKind::person, "Dana", {}, 0.9, {"s-slack"});
    dana.updatedAt = kEngineNow.adding(-kEngineHour);
    Node atlas = nodeRecord("n-atlas", NodeKind::project, "Atlas", {"Project Atlas"}, 0.8);
    atlas.updatedAt = kEngineNow.adding(-kEngineHour);
    store->nodeRows = {dana, atlas};
    Memory decision = memoryRecord("m-decision", MemoryKind::decision, "We chose tiered Atlas pricing",
                                   kEngineNow.adding(-kEngineHour), {"n-atlas"}, {"s-slack"});
    decision.provenance.evidence[0].excerpt = "tiered pricing";
    store->memoryRows = {decision};
    Edge e;
    e.id = TypedID<Edge>("e-1");
    e.kind = EdgeKind::worksOn();
    e.from = dana.id;
    e.to = atlas.id;
    store->edgeRows = {e};
    return store;
}

HybridRetrievalEngine engineOver(std::shared_ptr<FakeRetrievalStore> store,
                                 std::shared_ptr<EmbeddingProvider> embedder = nullptr) {
    return HybridRetrievalEngine(store, std::move(embedder), std::make_shared<FixedWallClock>(kEngineNow),
                                 std::make_shared<const GregorianCalendar>(TimeZone::utc()),
                                 RetrievalTuning::defaultTuning());
}

RetrievalQuery query(std::string text, int64_t limit = 10, int64_t depth = 2, int64_t budget = 50) {
    return RetrievalQuery{std::move(text), SearchFilters::unfiltered(), limit, depth, budget};
}

std::vector<std::string> ids(const std::vector<RetrievedItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.target.rawID());
    return out;
}

TEST(HybridRetrievalEngine, AnswersAQuestionFromEverySignal) {
    auto store = world();
    auto engine = engineOver(store);
    const auto out = engine.retrieveDetailed(query("What did Dana say about Atlas pricing?"), {});
    EXPECT_EQ(out.result.degradedSignals, (std::set{RetrievalSignal::vector}));  // no embedder
    ASSERT_EQ(out.resolvedEntities.size(), 2u);
    EXPECT_EQ(out.resolvedEntities[0].id.rawValue, "n-dana");
    EXPECT_TRUE(out.unmatchedProperNouns.empty());
    EXPECT_FALSE(out.graphTruncated);
    const auto found = ids(out.result.items);
    for (const char* id : {"s-slack", "m-decision", "n-dana", "n-atlas", "s-code"})
        EXPECT_NE(std::find(found.begin(), found.end(), id), found.end()) << id;
    EXPECT_EQ(found.front(), "s-slack");  // first in full text, in the graph and linked to Dana
    for (std::size_t i = 1; i < out.result.items.size(); ++i)
        EXPECT_GE(out.result.items[i - 1].score, out.result.items[i].score);

    const RetrievedItem& top = out.result.items.front();
    EXPECT_TRUE(top.ranks.contains(RetrievalSignal::fullText));
    EXPECT_TRUE(top.ranks.contains(RetrievalSignal::graph));
    EXPECT_EQ(top.title, "#atlas");
    EXPECT_EQ(top.evidence, (std::vector<EvidenceRef>{EvidenceRef{TypedID<SourceRecord>("s-slack")}}));
    EXPECT_EQ(top.appName, "Slack");
    EXPECT_EQ(top.layer, MemoryLayer::evidence);
    const auto decision = std::find_if(out.result.items.begin(), out.result.items.end(),
                                       [](const RetrievedItem& i) { return i.target.rawID() == "m-decision"; });
    EXPECT_EQ(decision->title, "Decision \u00B7 Atlas");
    EXPECT_EQ(decision->evidence.size(), 1u);
    EXPECT_EQ(decision->appName, "Slack");
    EXPECT_TRUE(out.sources.contains(TypedID<SourceRecord>("s-slack")));

    // The same query again gives the same result, and retrieve gives exactly that result.
    EXPECT_EQ(engine.retrieve(query("What did Dana say about Atlas pricing?"), {}), out.result);
}

TEST(HybridRetrievalEngine, AQuestionWithoutTokensTouchesNothing) {
    auto store = world();
    auto embedder = std::make_shared<FakeEmbedder>();
    auto q = query("?! …");
    q.filters.includeInactiveMemories = true;
    const auto out = engineOver(store, embedder).retrieveDetailed(q, {});
    EXPECT_TRUE(out.result.items.empty());
    EXPECT_TRUE(out.result.degradedSignals.empty());
    EXPECT_EQ(out.effectiveFilters, q.filters);
    EXPECT_TRUE(store->calls().empty());
    EXPECT_EQ(embedder->calls, 0);
}

TEST(HybridRetrievalEngine, LimitsPerQueryAndPerSignal) {
    auto store = world();
    auto engine = engineOver(store);
    const auto one = engine.retrieve(query("atlas pricing", 0), {});
    EXPECT_EQ(one.items.size(), 1u);
    for (const auto& q : store->textQueries()) EXPECT_EQ(q.limit, 40);

    auto wide = world();
    engineOver(wide).retrieve(query("atlas pricing", 25), {});
    for (const auto& q : wide->textQueries()) EXPECT_EQ(q.limit, 50);
    EXPECT_EQ(DaxelRetrievalModule::rrfK, 60.0);
}

TEST(HybridRetrievalEngine, ApplicationMentionsMatchWholeWordsOfTheName) {
    struct Case {
        const char* question;
        std::vector<std::string> only;  ///< empty: every candidate stays
    } cases[] = {
        {"atlas pricing in vs code", {"s-code"}},   // not Xcode
        {"atlas pricing in arc", {"s-arc"}},        // not Research
        {"atlas pricing in slack", {"s-slack", "m-decision", "n-dana"}},  // evidence from Slack
        {"atlas pricing in figma", {}},             // nobody qualifies: the mention is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        const auto found = ids(engineOver(world()).retrieve(query(c.question), {}).items);
        if (c.only.empty()) {
            EXPECT_GE(found.size(), 5u);
            continue;
        }
        auto sorted = found;
        std::sort(sorted.begin(), sorted.end());
        auto expected = c.only;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected);
    }
}

TEST(HybridRetrievalEngine, DegradedSignalsAndFailures) {
    struct Case {
        const char* name;
        const char* question;
        const char* failing;  ///< the store operation that throws
        bool cancel;          ///< it throws the cancellation error rather than a storage error
        std::set<RetrievalSignal> degraded;
        bool throws;
    } cases[] = {
        {"activity fails", "what was I doing on atlas", "activity", false, {RetrievalSignal::vector, RetrievalSignal::recency}, false},
        {"activity cancelled", "what was I doing on atlas", "activity", true, {}, true},
        {"entity lookup fails", "atlas pricing", "findNodes", false, {RetrievalSignal::vector, RetrievalSignal::graph}, false},
        {"entity lookup cancelled", "atlas pricing", "findNodes", true, {}, true},
        {"graph walk fails", "atlas pricing", "neighborhood", false, {RetrievalSignal::vector, RetrievalSignal::graph}, false},
        {"full text fails", "atlas pricing", "searchText", false, {}, true},
        {"hydration fails", "atlas pricing", "sources", false, {}, true},
        {"structured does not apply", "atlas pricing", "none", false, {RetrievalSignal::vector}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = world();
        const std::string failing = c.failing;
        const bool cancel = c.cancel;
        store->before = [failing, cancel](const std::string& op) {
            if (op != failing) return;
            if (cancel) throw DaxelError::cancelled();
            throw DaxelError::storage("the disk is gone");
        };
        auto engine = engineOver(store);
        if (c.throws) {
            try {
                engine.retrieveDetailed(query(c.question), {});
                ADD_FAILURE() << "expected the retrieval to fail";
            } catch (const DaxelError& e) {
                EXPECT_EQ(e, cancel ? DaxelError::cancelled() : DaxelError::storage("the disk is gone"));
            }
            continue;
        }
        const auto out = engine.retrieveDetailed(query(c.question), {});
        EXPECT_EQ(out.result.degradedSignals, c.degraded);
        EXPECT_FALSE(out.result.items.empty());
        EXPECT_FALSE(out.graphTruncated);
    }
}

TEST(HybridRetrievalEngine, EntityFailureSeedsTheGraphFromFullTextNodes) {
    auto store = world();
    store->before = [](const std::string& op) {
        if (op == "findNodes" || op == "nodesByPrefix") throw DaxelError::storage("broke");
    };
    const auto out = engineOver(store).retrieveDetailed(query("atlas pricing"), {});
    EXPECT_TRUE(out.resolvedEntities.empty());
    ASSERT_EQ(store->neighborhoodCalls().size(), 1u);
    EXPECT_EQ(store->neighborhoodCalls()[0].seeds, std::vector<TypedID<Node>>{TypedID<Node>("n-atlas")});
}

TEST(HybridRetrievalEngine, GraphSeedsDepthAndBudget) {
    auto store = world();
    for (int i = 0; i < 10; ++i) store->nodeRows.push_back(nodeRecord("orion-" + std::to_string(i), NodeKind::project, "Orion"));
    engineOver(store).retrieve(query("orion", 10, 5, 0), {});
    ASSERT_EQ(store->neighborhoodCalls().size(), 1u);
    EXPECT_EQ(store->neighborhoodCalls()[0].seeds.size(), 8u);
    EXPECT_EQ(store->neighborhoodCalls()[0].maxDepth, 3);
    EXPECT_EQ(store->neighborhoodCalls()[0].maxNodes, 8);  // a budget of 0 counts 1, raised to the seeds

    auto flat = world();
    engineOver(flat).retrieve(query("atlas pricing", 10, -1), {});
    EXPECT_TRUE(flat->neighborhoodCalls().empty());
    EXPECT_GE(flat->count("nodesByID"), 1);

    auto meetingsOnly = world();
    auto embedder = std::make_shared<FakeEmbedder>();
    const auto out = engineOver(meetingsOnly, embedder).retrieveDetailed(query("the meeting"), {});
    EXPECT_TRUE(out.result.degradedSignals.empty());  // no content terms: nothing to embed, nothing degraded
    EXPECT_EQ(embedder->calls, 0);
    EXPECT_TRUE(meetingsOnly->neighborhoodCalls().empty());
}

TEST(HybridRetrievalEngine, VectorOnlyFindsNeedEnoughSimilarity) {
    for (float similarity : {0.44f, 0.46f}) {
        SCOPED_TRACE(similarity);
        auto store = world();
        store->sourceRows.push_back(sourceRecord("s-semantic", "cost model for the new tiers", kEngineNow.adding(-kEngineHour)));
        const float rest = std::sqrt(1 - similarity * similarity);
        store->vectors[SearchTarget::source(TypedID<SourceRecord>("s-semantic"))] = {similarity, rest, 0};
        auto embedder = std::make_shared<FakeEmbedder>();
        embedder->vectorFor["atlas pricing"] = {1, 0, 0};
        const auto out = engineOver(store, embedder).retrieveDetailed(query("atlas pricing"), {});
        EXPECT_TRUE(out.result.degradedSignals.empty());
        const auto found = ids(out.result.items);
        EXPECT_EQ(std::find(found.begin(), found.end(), "s-semantic") != found.end(), similarity >= 0.45f);
    }
    auto store = world();
    store->before = [](const std::string& op) {
        if (op == "nearestNeighbors") throw DaxelError::cancelled();
    };
    auto embedder = std::make_shared<FakeEmbedder>();
    embedder->vectorFor["atlas pricing"] = {1, 0, 0};
    EXPECT_EQ(engineOver(store, embedder).retrieve(query("atlas pricing"), {}).degradedSignals,
              (std::set{RetrievalSignal::vector}));  // even a cancellation only degrades the vector signal
}

TEST(HybridRetrievalEngine, UnmatchedNamesCountEveryKeptCandidate) {
    auto store = world();
    store->sourceRows.push_back(sourceRecord("s-zephyr", "Zephyr pricing call", kEngineNow.adding(-100 * 24 * kEngineHour)));
    const auto cut = engineOver(store).retrieveDetailed(query("What did Zephyr decide about Atlas pricing", 1), {});
    EXPECT_EQ(cut.result.items.size(), 1u);
    EXPECT_NE(cut.result.items[0].target.rawID(), "s-zephyr");
    EXPECT_TRUE(cut.unmatchedProperNouns.empty());  // the candidate beyond the limit still counts

    const auto unknown = engineOver(world()).retrieveDetailed(query("What did Zephyr decide about Atlas pricing"), {});
    EXPECT_EQ(unknown.unmatchedProperNouns, std::vector<std::string>{"Zephyr"});
}

TEST(HybridRetrievalEngine, IdenticalTextsCollapseToTheBestRanked) {
    auto store = std::make_shared<FakeRetrievalStore>();
    store->sourceRows = {sourceRecord("s-b", "kiwi", kEngineNow), sourceRecord("s-c", "kiwi", kEngineNow),
                         sourceRecord("s-a", "kiwi", kEngineNow)};
    const auto items = engineOver(store).retrieve(query("kiwi"), {}).items;
    EXPECT_EQ(ids(items), (std::vector<std::string>{"s-a"}));
}

TEST(HybridRetrievalEngine, AFailingSignalStopsTheOthersAndNoneOutlivesTheCall) {
    auto store = world();
    std::atomic<bool> entityChildEnded{false};
    store->beforeWithToken = [&](const std::string& op, std::stop_token token) {
        if (op == "findNodes") {
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            cv.wait(lock, token, [] { return false; });  // until the retrieval stops this child
            entityChildEnded = true;
            throw CancellationError();
        }
        if (op == "searchText") {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw DaxelError::storage("index broke");
        }
    };
    EXPECT_THROW(engineOver(store).retrieve(query("atlas pricing"), {}), DaxelError);
    EXPECT_TRUE(entityChildEnded);
}

TEST(HybridRetrievalEngine, CancellingTheCallerReachesEveryChild) {
    auto store = world();
    std::atomic<int> waiting{0};
    store->beforeWithToken = [&](const std::string& op, std::stop_token token) {
        if (op != "searchText" && op != "findNodes" && op != "activity") return;
        ++waiting;
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait(lock, token, [] { return false; });
        --waiting;
    };
    auto engine = engineOver(store);
    Task<void> task([&](std::stop_token token) { engine.retrieve(query("what was I doing on atlas"), token); });
    while (waiting.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    task.cancel();
    EXPECT_THROW(task.value(), CancellationError);
    EXPECT_EQ(waiting.load(), 0);
}

}  // namespace
}  // namespace daxel
