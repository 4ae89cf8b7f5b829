#include <gtest/gtest.h>

#include <future>

#include "DaxelPipelineTests/CycleTestSupport.hpp"

namespace daxel {
namespace {

using Block = testing::ScriptedExtractionService::Block;

const TypedID<SourceRecord> p0("p0");

/// Remembers the limit of every fetch of pending sources.
class FetchRecorder final : public testing::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    std::vector<int64_t> limits;
    std::vector<SourceRecord> sourcesPendingExtraction(int64_t limit, int64_t maxAttempts) override {
        limits.push_back(limit);
        return ForwardingStore::sourcesPendingExtraction(limit, maxAttempts);
    }

protected:
    void intercept(const std::string&) override {}
};

/// Deletes one source when the merge writes its first node.
class DeletingDuringMerge final : public testing::ForwardingStore {
public:
    DeletingDuringMerge(std::shared_ptr<MemoryStore> inner, TypedID<SourceRecord> victim)
        : ForwardingStore(inner), inner_(std::move(inner)), victim_(std::move(victim)) {}

protected:
    void intercept(const std::string& operation) override {
        if (operation == "upsertNode" && !done_) {
            done_ = true;
            inner_->deleteSources({victim_});
        }
    }

private:
    std::shared_ptr<MemoryStore> inner_;
    TypedID<SourceRecord> victim_;
    bool done_ = false;
};

class ExtractionCycleTest : public testing::CycleFixture {
protected:
    void expectError(const std::string& prefix) {
        const auto error = pipeline->status().lastError;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->rfind(prefix, 0), 0u) << *error;
    }
};

TEST_F(ExtractionCycleTest, ASuccessfulBatchSettlesItsSourcesJournalRunAndStatus) {
    addPending(3);
    make().flush();
    const auto j = journal();
    EXPECT_TRUE(j.attempts.empty());
    EXPECT_FALSE(j.inFlight);
    EXPECT_FALSE(j.extractionPausedUntil);
    EXPECT_EQ(j.backgroundCalls.size(), 1u);
    for (const char* id : {"p0", "p1", "p2"}) {
        EXPECT_EQ(stored(id)->extractionState, ExtractionState::done) << id;
        EXPECT_EQ(stored(id)->extractorVersion, "reader/v1") << id;
    }
    const auto all = runs();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].status, ExtractionRunStatus::succeeded);
    EXPECT_EQ(all[0].finishedAt, pipeline->status().lastExtractionAt);
    EXPECT_EQ(all[0].modelID, "scripted-reader");
    EXPECT_GT(all[0].acceptedEntities, 0);
    EXPECT_EQ(pipeline->status().pendingExtraction, 0);
    EXPECT_EQ(pipeline->diagnosticsSnapshot().extractionBatches, 1);
    ASSERT_EQ(sqlite->findNodes("Ada Lovelace", std::nullopt).size(), 1u);
    const auto ada = sqlite->findNodes("Ada Lovelace", std::nullopt)[0].id;
    EXPECT_EQ(j.nodeTouches.at(ada).pendingTouches, 1);
}

TEST_F(ExtractionCycleTest, RecoveryChargesTheInterruptedBatchOnceAndTheNextStepGivesUpTheExhausted) {
    addPending(3, "s");
    PipelineJournalState state;
    const std::vector<TypedID<SourceRecord>> ids{TypedID<SourceRecord>("s0"), TypedID<SourceRecord>("s1"),
                                                 TypedID<SourceRecord>("s2")};
    state.inFlight = InFlightBatch{TypedID<ExtractionRun>("run-9"), ids, Date(150000)};
    state.attempts[ids[1]] = SourceAttemptState{1, "earlier", Date(0)};
    state.attempts[ids[2]] = SourceAttemptState{2, "earlier", Date(0)};
    saveJournal(state);
    make().recoverInterruptedBatch();
    pipeline->recoverInterruptedBatch();
    const auto j = journal();
    EXPECT_FALSE(j.inFlight);
    const double waits[] = {60, 120, 240};
    for (int i = 0; i < 3; ++i) {
        const auto& entry = j.attempts.at(ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(entry.attempts, i + 1);
        EXPECT_EQ(entry.lastError, "Interrupted: the app quit or crashed during extraction.");
        EXPECT_EQ(entry.nextEligibleAt, now().adding(waits[i]));
    }
    const auto all = runs();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, TypedID<ExtractionRun>("run-9"));
    EXPECT_EQ(all[0].status, ExtractionRunStatus::failed);
    EXPECT_EQ(all[0].startedAt, Date(150000));
    EXPECT_EQ(all[0].error, "Interrupted: the app quit or crashed during extraction.");
    EXPECT_EQ(all[0].sourceIDs, ids);
    EXPECT_EQ(count("recordExtractionRun"), 1);

    pipeline->flush();  // the third is given up before its eligible time; the others wait
    EXPECT_EQ(extractor->callCount(), 0u);
    const auto letters = pipeline->deadLetters();
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_EQ(letters[0].sourceID, ids[2]);
    EXPECT_EQ(letters[0].attempts, 3);
    EXPECT_EQ(stored("s2")->extractionState, ExtractionState::skipped);
    EXPECT_EQ(journal().attempts.size(), 2u);
}

TEST_F(ExtractionCycleTest, TheFetchLimitCountsWaitingRetriesAndStopsAtAThousand) {
    PipelineJournalState state;
    for (int i = 0; i < 30; ++i)
        state.attempts[TypedID<SourceRecord>("waiting" + std::to_string(i))] = SourceAttemptState{1, "x", Date(0)};
    saveJournal(state);
    for (const auto& [batchSize, limit] : {std::pair<int64_t, int64_t>{12, 78}, {500, 1000}, {INT64_MAX, 1000}}) {
        auto recorder = std::make_shared<FetchRecorder>(database);
        store = recorder;
        settings->update([size = batchSize](AppSettings& s) { s.ai.extractionBatchSize = size; });
        make().flush();
        ASSERT_FALSE(recorder->limits.empty());
        EXPECT_EQ(recorder->limits[0], limit) << batchSize;
    }
}

TEST_F(ExtractionCycleTest, APauseSkipsATickButNotAFlush) {
    addPending(2);
    PipelineJournalState state;
    state.extractionPausedUntil = now().adding(10);
    saveJournal(state);
    make();
    pipeline->runCycle(false);
    EXPECT_EQ(extractor->callCount(), 0u);
    EXPECT_FALSE(pipeline->status().extractionUnavailable);
    EXPECT_EQ(pipeline->status().lastError, std::nullopt);
    pipeline->flush();
    EXPECT_EQ(extractor->callCount(), 1u);
    EXPECT_FALSE(journal().extractionPausedUntil);  // a success lifts the pause
}

TEST_F(ExtractionCycleTest, TheBudgetMessageCountsWholeMinutesAtLeastOne) {
    for (const auto& [wait, text] : {std::pair<double, const char*>{30, "1 min."}, {61, "2 min."}}) {
        PipelineJournalState state;
        state.backgroundCalls.push_back(now().adding(wait - 3600));
        for (int i = 1; i < 40; ++i) state.backgroundCalls.push_back(now().adding(-10));
        saveJournal(state);
        addPending(1, "b" + std::to_string(static_cast<int>(wait)));
        make().flush();
        EXPECT_EQ(pipeline->status().lastError,
                  std::string("Background AI call budget reached; extraction resumes in about ") + text);
        EXPECT_EQ(extractor->callCount(), 0u);
        EXPECT_FALSE(pipeline->status().extractionUnavailable);
    }
}

TEST_F(ExtractionCycleTest, WhatOnlyASourceDeletedDuringTheMergeSupportedIsRemoved) {
    addSource("gone", "Xavier Quill met Yolanda Reyes at the harbour yesterday evening to plan the autumn exhibition.",
              std::nullopt, 1000);
    addSource("kept", "Yolanda Reyes wrote the exhibition plan on her own and shared it with the museum board today.",
              std::nullopt, 1001);
    store = std::make_shared<DeletingDuringMerge>(counting, TypedID<SourceRecord>("gone"));
    make().flush();
    EXPECT_TRUE(sqlite->findNodes("Xavier Quill", std::nullopt).empty());
    const auto yolanda = sqlite->findNodes("Yolanda Reyes", std::nullopt);
    ASSERT_EQ(yolanda.size(), 1u);
    EXPECT_TRUE(sqlite->edges(yolanda[0].id, EdgeDirection::both, std::nullopt).empty());
    const auto touches = journal().nodeTouches;
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches.begin()->first, yolanda[0].id);
    EXPECT_EQ(runs()[0].status, ExtractionRunStatus::succeeded);
}

TEST_F(ExtractionCycleTest, ProviderUnavailabilityChargesOnceThenPausesAtEveryFailure) {
    addPending(1);
    for (int i = 0; i < 3; ++i) extractor->enqueue(DaxelError::providerUnavailable("Local model", "overloaded"));
    make().flush();
    auto j = journal();
    EXPECT_EQ(j.attempts.at(p0).attempts, 1);
    EXPECT_FALSE(j.extractionPausedUntil);
    expectError("Extraction failed: ");

    advance(60);
    pipeline->flush();  // the second in a row pauses and charges nothing
    j = journal();
    EXPECT_EQ(j.attempts.at(p0).attempts, 1);
    EXPECT_EQ(j.extractionPausedUntil, now().adding(300));
    EXPECT_TRUE(pipeline->status().extractionUnavailable);

    advance(300);
    pipeline->runCycle(false);  // the pause is over, the next failure pauses at once
    j = journal();
    EXPECT_EQ(extractor->callCount(), 3u);
    EXPECT_EQ(j.attempts.at(p0).attempts, 1);
    EXPECT_EQ(j.extractionPausedUntil, now().adding(300));
    EXPECT_EQ(pipeline->diagnosticsSnapshot().extractionFailures, 3);
}

TEST_F(ExtractionCycleTest, EachKindOfFailureChargesWaitsAndRefundsAsItShould) {
    struct Case {
        const char* name;
        DaxelError error;
        int64_t attempts;        // 0: not charged
        double wait;
        bool callCounted;
        bool paused;
        ExtractionState state;
    };
    const Case cases[] = {
        {"not configured", DaxelError::providerNotConfigured("no key"), 0, 0, false, true, ExtractionState::pending},
        {"rate limited, wait given", DaxelError::rateLimited("Local model", 900.0), 1, 900, true, false,
         ExtractionState::pending},
        {"rate limited, no wait", DaxelError::rateLimited("Local model"), 1, 60, true, false, ExtractionState::pending},
        {"bad output", DaxelError::invalidModelOutput("garbled"), 1, 60, true, false, ExtractionState::failed},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(journalURL);
        const std::string id = "f" + std::to_string(n++);
        addPending(1, id);
        extractor->enqueue(c.error);
        make().flush();
        const auto j = journal();
        const TypedID<SourceRecord> source(id + "0");
        if (c.attempts == 0) {
            EXPECT_TRUE(j.attempts.empty());
        } else {
            EXPECT_EQ(j.attempts.at(source).attempts, c.attempts);
            EXPECT_EQ(j.attempts.at(source).nextEligibleAt, now().adding(c.wait));
        }
        EXPECT_EQ(j.backgroundCalls.size(), c.callCounted ? 1u : 0u);
        EXPECT_EQ(j.extractionPausedUntil.has_value(), c.paused);
        EXPECT_EQ(pipeline->status().extractionUnavailable, c.paused);
        EXPECT_EQ(stored(id + "0")->extractionState, c.state);
        EXPECT_FALSE(j.inFlight);
        EXPECT_EQ(runs()[0].status, ExtractionRunStatus::failed);
        EXPECT_TRUE(runs()[0].finishedAt);
        expectError("Extraction failed: ");
        sqlite->setExtractionState(ExtractionState::done, {source}, std::string("test"), Date(0));
    }
}

TEST_F(ExtractionCycleTest, AThirdFailureGivesUpAndARequeueGivesAllAttemptsBack) {
    addPending(1);
    for (int i = 0; i < 4; ++i) extractor->enqueue(DaxelError::invalidModelOutput("garbled"));
    make().flush();
    advance(60);
    pipeline->flush();
    advance(120);
    pipeline->flush();
    auto j = journal();
    EXPECT_TRUE(j.attempts.empty());
    ASSERT_EQ(j.deadLetters.size(), 1u);
    EXPECT_EQ(j.deadLetters[0].attempts, 3);
    EXPECT_EQ(j.deadLetters[0].lastError, DaxelError::invalidModelOutput("garbled").errorDescription());
    EXPECT_EQ(stored("p0")->extractionState, ExtractionState::skipped);
    EXPECT_EQ(stored("p0")->extractorVersion, "extractor/v1");

    pipeline->requeueDeadLetters();
    EXPECT_EQ(stored("p0")->extractionState, ExtractionState::pending);
    EXPECT_EQ(stored("p0")->extractionAttempts, 0);
    pipeline->flush();  // fails once more: still offered, with its attempts left
    EXPECT_EQ(stored("p0")->extractionState, ExtractionState::failed);
    EXPECT_EQ(stored("p0")->extractionAttempts, 1);
    EXPECT_EQ(journal().attempts.at(p0).attempts, 1);
    EXPECT_EQ(sqlite->sourcesPendingExtraction(10, 3).size(), 1u);
}

TEST_F(ExtractionCycleTest, ACycleStoppedDuringTheCallChargesNothingWhetherOrNotTheCallAnswers) {
    for (bool answers : {false, true}) {
        SCOPED_TRACE(answers);
        addPending(1, answers ? "answered" : "thrown");
        extractor->enqueue(Block{answers});
        make().start();
        ASSERT_TRUE(extractor->waitForCalls(answers ? 2 : 1));
        const PipelineStatus before = pipeline->status();
        pipeline->stop();
        const auto j = journal();
        EXPECT_TRUE(j.attempts.empty());
        EXPECT_FALSE(j.inFlight);
        EXPECT_EQ(j.backgroundCalls.size(), answers ? 2u : 1u);  // the call was made
        const auto last = runs()[0];
        EXPECT_EQ(last.status, ExtractionRunStatus::failed);
        EXPECT_EQ(last.error, "Extraction was interrupted.");
        EXPECT_EQ(pipeline->status().lastError, before.lastError);
        EXPECT_EQ(pipeline->diagnosticsSnapshot().extractionFailures, 0);
        EXPECT_EQ(stored(answers ? "answered0" : "thrown0")->extractionState, ExtractionState::pending);
    }
}

TEST_F(ExtractionCycleTest, AContextThatCannotBeBuiltCostsNoCall) {
    addPending(1);
    store = failing("memories", 1);
    make().flush();
    EXPECT_EQ(extractor->callCount(), 0u);
    EXPECT_EQ(pipeline->diagnosticsSnapshot().extractionBatches, 1);
    EXPECT_TRUE(journal().backgroundCalls.empty());
    EXPECT_EQ(runs()[0].status, ExtractionRunStatus::failed);
}

TEST_F(ExtractionCycleTest, SourcesOfAnAppExcludedAfterCaptureAreSkippedAndLoseTheirRetry) {
    SourceRecord r = addPending(1, "x")[0];
    r.id = TypedID<SourceRecord>("blocked");
    r.app.bundleID = "com.blocked";
    r.contentHash = "hash-blocked";
    sqlite->insertSource(r);
    PipelineJournalState state;
    state.attempts[r.id] = SourceAttemptState{1, "earlier", Date(0)};
    saveJournal(state);
    settings->update([](AppSettings& s) { s.capture.excludedBundleIDs.insert("com.blocked"); });
    make().flush();
    EXPECT_EQ(stored("blocked")->extractionState, ExtractionState::skipped);
    EXPECT_EQ(stored("blocked")->extractorVersion, "extractor/v1");
    EXPECT_FALSE(journal().attempts.count(r.id));
    for (const auto& call : extractor->calls())
        EXPECT_EQ(std::count(call.sourceIDs.begin(), call.sourceIDs.end(), r.id), 0);
}

TEST_F(ExtractionCycleTest, WithoutAProviderTheReasonShowsAndTheOtherStepsStillRun) {
    settings->update([](AppSettings& s) {
        s.ai.providers.clear();
        s.ai.activeProviderID.reset();
    });
    embedder = std::make_shared<testing::ScriptedEmbedder>("scripted-embed", 4, true);
    addPending(2);
    make().flush();
    EXPECT_TRUE(pipeline->status().extractionUnavailable);
    EXPECT_EQ(pipeline->status().lastError,
              "No model provider is configured. Evidence is stored and keyword searchable.");
    EXPECT_EQ(extractor->callCount(), 0u);
    EXPECT_EQ(pipeline->diagnosticsSnapshot().embeddingsWritten, 2);
}

TEST_F(ExtractionCycleTest, TheCycleCountsThePendingSourcesAloneNotEveryTable) {
    // Every store figure at once reads every stored vector: far too much for each tick.
    settings->update([](AppSettings& s) {
        s.ai.providers.clear();
        s.ai.activeProviderID.reset();
    });
    addPending(2);
    make().flush();
    EXPECT_EQ(pipeline->status().pendingExtraction, 2);
    EXPECT_GE(count("pendingExtractionCount"), 1);
    EXPECT_EQ(count("statistics"), 0);
}

}  // namespace
}  // namespace daxel
