#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

#include "DaxelAI/Embeddings/NLEmbeddingProvider.hpp"
#include "DaxelPipelineTests/CycleTestSupport.hpp"

namespace daxel {
namespace {

using namespace std::chrono_literals;

class MaintenanceStepTest : public testing::CycleFixture {
protected:
    void SetUp() override {
        CycleFixture::SetUp();
        extractor->reading = false;  // batches extract nothing, so the graph stays as the test made it
        settings->update([](AppSettings& s) { s.ai.embeddingBackend = EmbeddingBackend::disabled; });
    }
    std::shared_ptr<testing::ScriptedEmbedder> scripted(int64_t dimensions = 4, bool local = true) {
        auto e = std::make_shared<testing::ScriptedEmbedder>("scripted-embed", dimensions, local);
        embedder = e;
        settings->update([](AppSettings& s) { s.ai.embeddingBackend = EmbeddingBackend::appleNaturalLanguage; });
        return e;
    }
    void setRetention(std::optional<int64_t> days) {
        settings->update([days](AppSettings& s) { s.privacy.sourceRetentionDays = days; });
    }
    /// A source that is no extraction work.
    void addSettled(const std::string& id, const std::string& text) {
        addSource(id, text);
        sqlite->setExtractionState(ExtractionState::done, {TypedID<SourceRecord>(id)}, std::string("test"), Date(0));
    }
    void expectError(const std::string& text) {
        EXPECT_EQ(pipeline->status().lastError.value_or("(none)").rfind(text, 0), 0u)
            << pipeline->status().lastError.value_or("(none)");
    }
    Node summarisable(const std::string& id, int memories, int64_t touches, bool verified = false) {
        const Node n = addNode(id, "Person " + id, NodeKind::person, {}, 0.5, verified);
        addSettled("src-" + id, "Evidence about " + id);
        for (int i = 0; i < memories; ++i)
            addMemory(id + "-m" + std::to_string(i), "Statement " + std::to_string(i) + " about " + id,
                      MemoryKind::fact, {n.id}, 0.5, MemoryStatus::active, 100 + i,
                      {testing::evidence("src-" + id, std::nullopt)});
        touch(n.id, NodeTouchState{touches, std::nullopt, std::nullopt});
        return n;
    }
    void touch(const TypedID<Node>& id, NodeTouchState state) {
        auto j = journal();
        j.nodeTouches[id] = state;
        saveJournal(j);
    }
};

// MARK: - Retention

TEST_F(MaintenanceStepTest, RetentionOffKeepsEverythingAndRecordsNothing) {
    for (std::optional<int64_t> days : {std::optional<int64_t>{}, std::optional<int64_t>{0}, std::optional<int64_t>{-3}}) {
        setRetention(days);
        make().flush();
        EXPECT_EQ(count("deleteSourcesCapturedBefore"), 0);
        EXPECT_FALSE(journal().lastRetentionSweepAt);
    }
}

TEST_F(MaintenanceStepTest, RetentionDeletesWhatWasLastSeenBeforeTheExactCutoffOncePerInterval) {
    setRetention(30);
    const double cutoff = now().secondsSince2001 - 30 * 86400.0;
    addSource("before", "Seen one second before the cutoff", std::nullopt, cutoff - 1);
    addSource("at", "Seen exactly at the cutoff", std::nullopt, cutoff);
    make().flush();
    EXPECT_FALSE(stored("before"));
    EXPECT_TRUE(stored("at"));
    EXPECT_EQ(pipeline->diagnosticsSnapshot().retentionDeletions, 1);
    EXPECT_EQ(journal().lastRetentionSweepAt, now());

    advance(30);
    pipeline->flush();
    EXPECT_EQ(count("deleteSourcesCapturedBefore"), 1);
    advance(3570);  // exactly an interval after the sweep
    pipeline->flush();
    EXPECT_EQ(count("deleteSourcesCapturedBefore"), 2);
    EXPECT_EQ(journal().lastRetentionSweepAt, now());  // a sweep that deletes nothing is recorded too
}

TEST_F(MaintenanceStepTest, AFailedSweepIsReportedAndRetriedAtTheNextCycle) {
    setRetention(7);
    store = failing("deleteSourcesCapturedBefore", 1);
    make().flush();
    expectError("Retention cleanup failed: ");
    EXPECT_FALSE(journal().lastRetentionSweepAt);
    advance(30);
    pipeline->flush();
    EXPECT_TRUE(journal().lastRetentionSweepAt);
}

// MARK: - Embeddings

TEST_F(MaintenanceStepTest, EmbeddingRunsOnlyWithALocalOrPermittedEmbedder) {
    addPending(2);
    struct Case {
        const char* name;
        bool hasEmbedder;
        EmbeddingBackend backend;
        bool local;
        bool cloud;
        int64_t written;
    };
    const Case cases[] = {
        {"no embedder", false, EmbeddingBackend::appleNaturalLanguage, true, true, 0},
        {"disabled", true, EmbeddingBackend::disabled, true, true, 0},
        {"cloud embedder, cloud off", true, EmbeddingBackend::provider, false, false, 0},
        {"local embedder, cloud off", true, EmbeddingBackend::appleNaturalLanguage, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counting->reset();
        embedder = c.hasEmbedder ? std::make_shared<testing::ScriptedEmbedder>(std::string("m-") + c.name, 4, c.local)
                                 : nullptr;
        settings->update([&](AppSettings& s) {
            s.ai.embeddingBackend = c.backend;
            s.privacy.cloudProcessingEnabled = c.cloud;
        });
        make().flush();
        EXPECT_EQ(pipeline->diagnosticsSnapshot().embeddingsWritten, c.written);
        if (c.written == 0) {
            EXPECT_EQ(count("itemsNeedingEmbedding"), 0);
        }
    }
}

TEST_F(MaintenanceStepTest, EmbeddingStopsAfterTheBatchThatReachesTheTickLimit) {
    scripted();
    addPending(14);
    configuration.maxEmbeddingsPerTick = 10;
    make().flush();
    EXPECT_EQ(pipeline->diagnosticsSnapshot().embeddingsWritten, 12);  // 4, 8, then 12
    EXPECT_EQ(count("itemsNeedingEmbedding"), 3);

    for (const auto& [limit, budget] : {std::pair<int64_t, double>{0, 3.0}, {256, 0.0}}) {
        configuration.maxEmbeddingsPerTick = limit;
        configuration.embeddingTimeBudgetPerTick = budget;
        counting->reset();
        make().flush();
        EXPECT_EQ(count("itemsNeedingEmbedding"), 0) << limit << " " << budget;
    }
}

TEST_F(MaintenanceStepTest, BadVectorsAreCountedOutOrFailTheBatch) {
    using Vectors = std::vector<std::vector<float>>;
    const Vectors good(4, std::vector<float>{3, 4, 0, 0});
    struct Case {
        const char* name;
        Vectors vectors;
        int64_t written;
        std::string error;  // prefix; empty: none
    };
    Vectors oneShort = good;
    oneShort[3] = {1, 2};
    const Case cases[] = {
        {"three for four", Vectors(3, good[0]), 0,
         "Embedding failed: " + DaxelError::invalidModelOutput("embedder returned 3 vectors for 4 inputs").errorDescription()},
        {"one of four too short", oneShort, 3, ""},
        {"all too short", Vectors(4, std::vector<float>{1}), 0,
         "Embedding failed: " + DaxelError::invalidModelOutput("embedder returned vectors of the wrong dimension").errorDescription()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = std::make_shared<testing::ScriptedEmbedder>(std::string("m-") + c.name, 4, true);
        embedder = e;
        settings->update([](AppSettings& s) { s.ai.embeddingBackend = EmbeddingBackend::appleNaturalLanguage; });
        if (c.name == cases[0].name) addPending(4);
        const Vectors answer = c.vectors;
        e->enqueue([answer](const std::vector<std::string>&) { return answer; });
        e->enqueue([](const std::vector<std::string>&) -> Vectors { throw DaxelError::storage("stop here"); });
        make().flush();
        EXPECT_EQ(pipeline->diagnosticsSnapshot().embeddingsWritten, c.written);
        if (c.error.empty()) {
            // The item with the short vector is offered again by the next fetch.
            EXPECT_EQ(sqlite->itemsNeedingEmbedding(e->modelID(), {SearchTargetKind::source}, 10).size(), 1u);
        } else {
            EXPECT_EQ(pipeline->status().lastError, c.error);
        }
    }
}

TEST_F(MaintenanceStepTest, TheOnDeviceEmbedderIndexesMemoriesNodesAndSources) {
    auto onDevice = std::make_shared<NLEmbeddingProvider>("en", 1000, 8);
    embedder = onDevice;
    settings->update([](AppSettings& s) { s.ai.embeddingBackend = EmbeddingBackend::appleNaturalLanguage; });
    addPending(3);
    const Node n = addNode("ada", "Ada Lovelace");
    addMemory("m", "Ada Lovelace wrote the first program", MemoryKind::fact, {n.id});
    make().flush();
    EXPECT_EQ(pipeline->diagnosticsSnapshot().embeddingsWritten, 5);
    EXPECT_TRUE(sqlite->itemsNeedingEmbedding(onDevice->modelID(),
                                              {SearchTargetKind::source, SearchTargetKind::memory, SearchTargetKind::node},
                                              10)
                    .empty());
    EXPECT_EQ(pipeline->status().lastError, std::nullopt);
}

TEST(EmbeddingNormalisationTest, UnitLengthOrZeros) {
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    struct Case {
        std::vector<float> in, out;
    };
    const Case cases[] = {
        {{}, {}},
        {{3, 4}, {0.6f, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{big, big}, {0, 0}},
        {{inf, 1}, {0, 0}},
        {{std::nanf(""), 1}, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(IngestPipeline::normalized(c.in), c.out);
}

// MARK: - Summaries and style

TEST_F(MaintenanceStepTest, SummariesGoToTheMostTouchedDueNodesWithinTheLimits) {
    summarizer = std::make_shared<testing::ScriptedSummarizationService>();
    const Node two = summarisable("n-two", 2, 2);
    const Node a = summarisable("n-a", 2, 5);
    const Node b = summarisable("n-b", 2, 5);
    const Node most = summarisable("n-most", 2, 9);
    const Node recent = summarisable("n-recent", 2, 4);
    touch(recent.id, NodeTouchState{4, now().adding(-21599), std::nullopt});
    const Node tried = summarisable("n-tried", 2, 4);
    touch(tried.id, NodeTouchState{4, std::nullopt, now().adding(-59)});
    const Node thin = summarisable("n-thin", 1, 4);
    make().flush();
    // Three attempts; the thin node does not use one up.
    EXPECT_EQ(summarizer->calls(), (std::vector<TypedID<Node>>{most.id, a.id, b.id}));
    const auto j = journal();
    EXPECT_EQ(j.nodeTouches.at(most.id), (NodeTouchState{0, now(), now()}));
    EXPECT_EQ(sqlite->node(most.id)->summary, "Person n-most appears in 1 records.");
    EXPECT_EQ(j.nodeTouches.at(two.id).pendingTouches, 2);
    EXPECT_EQ(pipeline->diagnosticsSnapshot().summariesRefreshed, 3);

    advance(1);
    pipeline->flush();  // exactly 21600 s after one's summary and 60 s after the other's attempt
    EXPECT_EQ(summarizer->calls().size(), 5u);
    EXPECT_EQ(summarizer->calls()[3], recent.id);
    EXPECT_EQ(summarizer->calls()[4], tried.id);
    // The thin node in between made no call: its touches are reset, its attempt time kept.
    EXPECT_EQ(journal().nodeTouches.at(thin.id).pendingTouches, 0);
    EXPECT_EQ(journal().nodeTouches.at(thin.id).lastAttemptAt, now());
}

TEST_F(MaintenanceStepTest, MissingNodesAreDroppedWithoutUsingAnAttempt) {
    summarizer = std::make_shared<testing::ScriptedSummarizationService>();
    for (int i = 0; i < 4; ++i) touch(TypedID<Node>("gone-" + std::to_string(i)), NodeTouchState{9, std::nullopt, std::nullopt});
    summarisable("v1", 2, 3);
    summarisable("v2", 2, 3);
    make().flush();
    EXPECT_EQ(summarizer->calls(), (std::vector<TypedID<Node>>{TypedID<Node>("v1"), TypedID<Node>("v2")}));
    EXPECT_EQ(journal().nodeTouches.size(), 2u);
}

TEST_F(MaintenanceStepTest, ASummaryFailureKeepsTheTouchesAndPausesWhenTheProviderRefuses) {
    summarizer = std::make_shared<testing::ScriptedSummarizationService>();
    const Node n = summarisable("n", 2, 3);
    NodeSummary other;
    other.nodeID = TypedID<Node>("someone-else");
    other.text = "A summary";
    summarizer->enqueue(other);
    make().flush();
    expectError("Summary refresh failed: " +
                DaxelError::invalidModelOutput("summary was empty or for a different node").errorDescription());
    EXPECT_EQ(journal().nodeTouches.at(n.id).pendingTouches, 3);
    EXPECT_EQ(journal().backgroundCalls.size(), 1u);  // it may have reached the provider

    struct Case {
        const char* name;
        DaxelError error;
        std::size_t callsAfter;  // the refused call stays counted, an unreachable one does not
    };
    const Case cases[] = {{"refused", DaxelError::providerRejected("Local model", 401, "bad key"), 2},
                          {"unreachable", DaxelError::providerUnreachable("Local model", "down"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(journalURL);
        touch(n.id, NodeTouchState{3, std::nullopt, std::nullopt});
        if (c.callsAfter == 2) {
            auto j = journal();
            j.backgroundCalls = {now().adding(-1)};
            saveJournal(j);
        }
        summarizer->enqueue(c.error);
        make().flush();
        const std::size_t called = summarizer->calls().size();
        auto j = journal();
        EXPECT_EQ(j.backgroundCalls.size(), c.callsAfter);
        EXPECT_EQ(j.extractionPausedUntil, now().adding(300));
        EXPECT_TRUE(pipeline->status().extractionUnavailable);
        advance(61);
        pipeline->runCycle(false);  // paused: nothing
        EXPECT_EQ(summarizer->calls().size(), called);
        pipeline->flush();  // forced: the pause does not hold it back
        EXPECT_EQ(summarizer->calls().size(), called + 1);
    }
}

TEST_F(MaintenanceStepTest, StyleNeedsEightSamplesSendsTheLastTwentyAndUsesThemUp) {
    styleLearner = std::make_shared<testing::ScriptedStyleProfileLearner>();
    const auto samples = [&](int n, const std::string& stem) {
        auto j = journal();
        for (int i = 0; i < n; ++i) {
            addSettled(stem + std::to_string(i), "Typed text number " + std::to_string(i) + " of " + stem);
            j.styleSampleIDs.push_back(TypedID<SourceRecord>(stem + std::to_string(i)));
        }
        saveJournal(j);
    };
    samples(7, "a");
    make().flush();
    EXPECT_TRUE(styleLearner->calls().empty());

    samples(1, "b");  // eight, of which two are deleted
    sqlite->deleteSources({TypedID<SourceRecord>("a0"), TypedID<SourceRecord>("a1")});
    make().flush();
    EXPECT_TRUE(styleLearner->calls().empty());
    EXPECT_EQ(journal().styleSampleIDs.size(), 6u);

    samples(34, "c");  // forty
    make().flush();
    ASSERT_EQ(styleLearner->calls().size(), 1u);
    const auto sent = styleLearner->calls()[0];
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_EQ(*sent.front().sourceRecordID, TypedID<SourceRecord>("c14"));
    EXPECT_TRUE(journal().styleSampleIDs.empty());
    EXPECT_EQ(pipeline->diagnosticsSnapshot().styleProfilesLearned, 1);
    EXPECT_TRUE(sqlite->latestStyleProfile("default"));

    samples(7, "d");
    make().flush();
    EXPECT_EQ(styleLearner->calls().size(), 1u);
}

TEST_F(MaintenanceStepTest, AStyleFailureIsReportedUnderItsLabel) {
    styleLearner = std::make_shared<testing::ScriptedStyleProfileLearner>();
    auto j = journal();
    for (int i = 0; i < 8; ++i) {
        addSettled("t" + std::to_string(i), "Typed text " + std::to_string(i));
        j.styleSampleIDs.push_back(TypedID<SourceRecord>("t" + std::to_string(i)));
    }
    saveJournal(j);
    styleLearner->enqueue(DaxelError::providerRejected("Local model", 401, "bad key"));
    make().flush();
    expectError("Style profile refresh failed: ");
    EXPECT_EQ(journal().styleSampleIDs.size(), 8u);
    EXPECT_TRUE(journal().extractionPausedUntil);
}

// MARK: - Writing-sample backfill

TEST_F(MaintenanceStepTest, TheBackfillReadsPagesOfTwoHundredOnceAndOnlyAuthoredFieldText) {
    voiceStore = database;
    settings->update([](AppSettings& s) { s.voice.learnsFromTyping = true; });
    for (int i = 0; i < 450; ++i) {
        addSource("r" + std::to_string(i), "Window text " + std::to_string(i), std::nullopt, 1000 + i);
    }
    const std::string typed = "Could we move our call to Thursday afternoon, since I am travelling on Wednesday?";
    const auto field = [&](const std::string& id, const std::string& authored, double at) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.kind = SourceKind::focusedField;
        r.capturedAt = Date(at - 60);
        r.lastSeenAt = Date(at);
        r.seenCount = 1;
        r.app = AppIdentity{"vud.apple.mail", "Mail", std::nullopt};
        r.windowTitle = "Reply " + id;
        r.text = typed + " " + id;
        r.contentHash = "hash-" + id;
        r.metadata["authored_by_user"] = authored;
        sqlite->insertSource(r);
    };
    field("typed", "true", 5000);
    field("unsure", "yes", 5001);
    make().start();
    pipeline.reset();  // waits for the backfill
    EXPECT_EQ(count("activity"), 3);  // 200, 200 and the last 52
    EXPECT_EQ(journal().voiceBackfillVersion, 1);
    VoiceSampleQuery all;
    all.limit = 10;
    ASSERT_EQ(database->samples(all).size(), 1u);

    make().start();
    pipeline.reset();
    EXPECT_EQ(count("activity"), 3);  // done once
}

TEST_F(MaintenanceStepTest, TheBackfillWaitsForLearningAndForAVoiceStore) {
    voiceStore = database;
    settings->update([](AppSettings& s) { s.voice.learnsFromTyping = false; });
    make().start();
    pipeline.reset();
    voiceStore = nullptr;
    settings->update([](AppSettings& s) { s.voice.learnsFromTyping = true; });
    make().start();
    pipeline.reset();
    EXPECT_EQ(count("activity"), 0);
    EXPECT_FALSE(journal().voiceBackfillVersion);
}

/// Holds the first page of the backfill until the test lets it go.
class HeldActivity final : public testing::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    std::promise<void> reached, release;

protected:
    void intercept(const std::string& operation) override {
        if (operation != "activity" || held_.exchange(true)) return;
        reached.set_value();
        release.get_future().wait();
    }

private:
    std::atomic<bool> held_{false};
};

TEST_F(MaintenanceStepTest, DiscardingWaitsForARunningBackfillBeforeTheJournalIsReset) {
    voiceStore = database;
    settings->update([](AppSettings& s) { s.voice.learnsFromTyping = true; });
    auto held = std::make_shared<HeldActivity>(counting);
    store = held;
    make().start();
    held->reached.get_future().wait();
    auto discarded = std::async(std::launch::async, [&] { pipeline->discardLocalState(); });
    EXPECT_EQ(discarded.wait_for(200ms), std::future_status::timeout);
    held->release.set_value();
    discarded.get();
    // The backfill ended before the reset, so its version went with the old journal.
    pipeline->stop();
    pipeline.reset();
    EXPECT_FALSE(journal().voiceBackfillVersion);
}

}  // namespace
}  // namespace daxel
