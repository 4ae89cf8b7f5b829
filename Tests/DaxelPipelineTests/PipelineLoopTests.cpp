#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "DaxelPipelineTests/CycleTestSupport.hpp"

namespace daxel {
namespace {

using namespace std::chrono_literals;

CaptureObservation seen(const std::string& title, const std::string& text,
                               std::optional<std::string> field = std::nullopt) {
    CaptureObservation o;
    o.observedAt = Date(200000);
    o.app = AppIdentity{"com.notes", "Notes", std::nullopt};
    o.windowTitle = title;
    o.visibleText = text;
    o.focusedFieldText = std::move(field);
    return o;
}

std::string pageText(int i) {
    return "Page " + std::to_string(i) + " tells how Grace Hopper wrote the first compiler for the Harvard machine in 1952, long before "
                                     "anyone else thought it could be done.";
}

/// Holds the first call of one operation until the test lets it go.
class HoldingStore final : public testing::ForwardingStore {
public:
    HoldingStore(std::shared_ptr<MemoryStore> inner, std::string operation)
        : ForwardingStore(std::move(inner)), operation_(std::move(operation)) {}
    std::promise<void> reached;
    std::promise<void> release;

protected:
    void intercept(const std::string& operation) override {
        if (operation != operation_ || held_.exchange(true)) return;
        reached.set_value();
        release.get_future().wait();
    }

private:
    std::string operation_;
    std::atomic<bool> held_{false};
};

class PipelineLoopTest : public testing::CycleFixture {
protected:
    /// Hands the observations over and waits until the pipeline is idle again.
    void ingestAll(const std::vector<CaptureObservation>& observations) {
        auto stream = pipeline->statusUpdates();
        std::stop_source never;
        stream.next(never.get_token());
        for (const auto& o : observations) pipeline->ingest(o);
        while (stream.next(never.get_token())->phase != PipelineStatus::Phase::idle) {
        }
    }
};

TEST_F(PipelineLoopTest, TheFirstCycleRunsAtOnceAndTheNextATickAfterTheLastEnded) {
    scheduler->setFollowsWokenThreads(true);
    extractor->clock = clock;
    addPending(1);
    extractor->enqueue(testing::ScriptedExtractionService::Block{});
    make().start();
    ASSERT_TRUE(extractor->waitForCalls(1));
    const Date began = now();
    advance(5);  // the first cycle takes five seconds
    extractor->release();
    ASSERT_TRUE(scheduler->waitForSleepers(1));
    addSource("later", pageText(1), std::nullopt, 2000);
    advance(29.9);
    EXPECT_EQ(extractor->callCount(), 1u);
    advance(0.1);
    // The woken cycle may find the store's writer taken by the store's own background work, which
    // runs in real time: blocked there it has settled as far as the scheduler can tell, so the
    // step may end before the call is made. Time stands still meanwhile.
    ASSERT_TRUE(extractor->waitForCalls(2));
    const auto calls = extractor->calls();
    ASSERT_TRUE(calls[1].at);
    EXPECT_DOUBLE_EQ(calls[1].at->secondsSince(began), 35);
    EXPECT_EQ(calls[1].sourceIDs, std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("later")});
}

TEST_F(PipelineLoopTest, ATickOfZeroOrLessSleepsTenMilliseconds) {
    for (double tick : {0.0, -5.0}) {
        SCOPED_TRACE(tick);
        scheduler->setFollowsWokenThreads(true);
        configuration.schedulerTickInterval = tick;
        counting->reset();
        make().start();
        ASSERT_TRUE(scheduler->waitForSleepers(1));
        EXPECT_EQ(count("sourcesPendingExtraction"), 1);  // one fetch per cycle with nothing pending
        advance(0.009);
        EXPECT_EQ(count("sourcesPendingExtraction"), 1);
        advance(0.001);
        EXPECT_EQ(count("sourcesPendingExtraction"), 2);
        pipeline->stop();
    }
}

TEST_F(PipelineLoopTest, StartingTwiceStartsOneLoopAndOneBackfillAndRecoversOnce) {
    voiceStore = database;
    settings->update([](AppSettings& s) { s.voice.learnsFromTyping = true; });
    PipelineJournalState state;
    state.inFlight = InFlightBatch{TypedID<ExtractionRun>("run-1"), {TypedID<SourceRecord>("p0")}, Date(100)};
    saveJournal(state);
    make();
    pipeline->start();
    pipeline->start();
    ASSERT_TRUE(scheduler->waitForSleepers(1));
    EXPECT_EQ(scheduler->sleeperCount(), 1u);
    pipeline.reset();  // joins the backfill
    EXPECT_EQ(count("activity"), 1);  // an empty database: one page
    EXPECT_EQ(count("recordExtractionRun"), 1);
    EXPECT_EQ(journal().voiceBackfillVersion, 1);
}

TEST_F(PipelineLoopTest, StopCancelsTheExtractingCycleStoresTheQueueAndCommitsDraftsOldestFirst) {
    addPending(1);
    extractor->enqueue(testing::ScriptedExtractionService::Block{});
    make().start();
    ASSERT_TRUE(extractor->waitForCalls(1));
    // Drafts open in two fields, the first one older; pages follow.
    CaptureObservation first = seen("First draft", "", "A reply typed into the first field");
    CaptureObservation second = seen("Second draft", "", "Another reply typed into the second field");
    second.observedAt = Date(200001);
    pipeline->ingest(first);
    pipeline->ingest(second);
    for (int i = 0; i < 5; ++i) pipeline->ingest(seen("Page " + std::to_string(i), pageText(i)));
    pipeline->stop();

    EXPECT_EQ(pipeline->diagnosticsSnapshot().draftsCommitted, 2);
    ActivityQuery everything;
    everything.limit = 20;
    std::vector<std::string> committed;
    int pages = 0;
    for (const auto& r : sqlite->activity(everything)) {
        if (r.kind == SourceKind::focusedField) committed.insert(committed.begin(), *r.windowTitle);
        if (r.windowTitle && r.windowTitle->rfind("Page ", 0) == 0) ++pages;
    }
    EXPECT_EQ(pages, 5);  // every queued observation was stored
    EXPECT_EQ(committed, (std::vector<std::string>{"First draft", "Second draft"}));
    const auto all = runs();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].status, ExtractionRunStatus::failed);
    EXPECT_EQ(all[0].error, "Extraction was interrupted.");
    EXPECT_TRUE(journal().attempts.empty());
    EXPECT_FALSE(journal().inFlight);
    EXPECT_EQ(scheduler->sleeperCount(), 0u);

    pipeline->start();  // a new loop; the source is offered again
    ASSERT_TRUE(scheduler->waitForSleepers(1));
    EXPECT_EQ(extractor->callCount(), 2u);
    EXPECT_EQ(stored("p0")->extractionState, ExtractionState::done);
}

TEST_F(PipelineLoopTest, FlushWaitsForTheRunningCycleAndThenRunsAForcedOne) {
    addPending(1);
    extractor->enqueue(testing::ScriptedExtractionService::Block{});
    make().start();
    ASSERT_TRUE(extractor->waitForCalls(1));
    addSource("young", pageText(2), std::nullopt, now().secondsSince2001);  // not due without force
    auto flushed = std::async(std::launch::async, [&] { pipeline->flush(); });
    extractor->release();
    flushed.get();
    const auto calls = extractor->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].sourceIDs, std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("young")});
    EXPECT_EQ(pipeline->status().phase, PipelineStatus::Phase::idle);
}

TEST_F(PipelineLoopTest, TheTwelfthPendingRecordStartsAnEarlyCycle) {
    scheduler->setFollowsWokenThreads(true);
    make().start();
    ASSERT_TRUE(scheduler->waitForSleepers(1));  // the first cycle found nothing
    std::vector<CaptureObservation> pages;
    for (int i = 0; i < 12; ++i) pages.push_back(seen("Page " + std::to_string(i), pageText(i)));
    ingestAll(pages);
    ASSERT_TRUE(extractor->waitForCalls(1));
    EXPECT_EQ(extractor->calls()[0].sourceIDs.size(), 12u);
}

TEST_F(PipelineLoopTest, DiscardForgetsQueuedObservationsJournalAndCounters) {
    auto held = std::make_shared<HoldingStore>(counting, "insertSource");
    store = held;
    PipelineJournalState state;
    state.backgroundCalls = {now()};
    saveJournal(state);
    make();
    pipeline->updateStatus([](PipelineStatus& s) { s.lastError = "earlier trouble"; });
    for (int i = 0; i < 4; ++i) pipeline->ingest(seen("Page " + std::to_string(i), pageText(i)));
    held->reached.get_future().wait();  // the first is in hand, three wait in the queue
    auto discarded = std::async(std::launch::async, [&] { pipeline->discardLocalState(); });
    // The drain may only go on once the discard has emptied the queue.
    EXPECT_EQ(discarded.wait_for(200ms), std::future_status::timeout);
    held->release.set_value();
    discarded.get();
    EXPECT_EQ(count("insertSource"), 1);
    EXPECT_FALSE(std::filesystem::exists(journalURL));
    EXPECT_EQ(pipeline->diagnosticsSnapshot(), PipelineDiagnostics{});
    EXPECT_EQ(pipeline->status().pendingExtraction, 0);
    EXPECT_EQ(pipeline->status().lastError, std::nullopt);
}

TEST_F(PipelineLoopTest, RequeueingDeadLettersCostsOneStoreCallAndOneSave) {
    make();
    pipeline->requeueDeadLetters();  // none: nothing happens
    EXPECT_EQ(counting->total(), 0);
    EXPECT_FALSE(std::filesystem::exists(journalURL));

    addPending(3);
    PipelineJournalState state;
    for (int i = 0; i < 3; ++i) {
        const TypedID<SourceRecord> id("p" + std::to_string(i));
        state.deadLetters.push_back(DeadLetter{id, 3, "bad output", Date(100)});
        state.attempts[id] = SourceAttemptState{3, "bad output", Date(100)};
    }
    state.attempts[TypedID<SourceRecord>("other")] = SourceAttemptState{1, "x", Date(100)};
    state.extractionPausedUntil = now().adding(100);
    sqlite->setExtractionState(ExtractionState::skipped, {TypedID<SourceRecord>("p0"), TypedID<SourceRecord>("p1"),
                                                          TypedID<SourceRecord>("p2")},
                               std::string("extractor/v1"), Date(100));
    saveJournal(state);

    auto failingOnce = failing("setExtractionState", 1);
    store = failingOnce;
    make();
    EXPECT_THROW(pipeline->requeueDeadLetters(), DaxelError);
    EXPECT_EQ(pipeline->deadLetters().size(), 3u);

    store = counting;
    make();
    pipeline->requeueDeadLetters();
    EXPECT_EQ(count("setExtractionState"), 1);
    const auto after = journal();
    EXPECT_TRUE(after.deadLetters.empty());
    EXPECT_EQ(after.attempts.size(), 1u);
    EXPECT_FALSE(after.extractionPausedUntil);
    EXPECT_EQ(stored("p1")->extractionState, ExtractionState::pending);
}

}  // namespace
}  // namespace daxel
