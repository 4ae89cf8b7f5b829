#pragma once
// The one object through which captured text becomes memory. It owns the pipeline's working
// state (journal, intake queue, change gate, drafts, counters, status) behind one lock, which is
// never held across a store call, a file write or a model call. Observations are taken in at
// once and processed, one after another in queue order, by a drain thread that runs only while
// the queue holds work. After start() a background loop runs one cycle (retention, extraction
// batches, embeddings, summaries, the style profile), pauses for the scheduler tick and runs the
// next; at most one cycle runs at a time, shared by the loop, the intake's early start and
// flush(), and every caller waiting on it shares one completion signal.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <optional>
#include <vector>

#include "DaxelCore/Models/Runtime/PipelineStatus.hpp"
#include "DaxelCore/Protocols/EmbeddingProvider.hpp"
#include "DaxelCore/Protocols/ExtractionService.hpp"
#include "DaxelCore/Protocols/IngestPipelineControl.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Protocols/ObservationSink.hpp"
#include "DaxelCore/Protocols/SensitiveContentFilter.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/StyleProfileLearner.hpp"
#include "DaxelCore/Protocols/SummarizationService.hpp"
#include "DaxelCore/Protocols/VoiceStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Voice/AIInsertionLedger.hpp"
#include "DaxelCore/Voice/AuthoredTextExtractor.hpp"
#include "DaxelPipeline/Extraction/BatchPlanning.hpp"
#include "DaxelPipeline/Extraction/FailureDisposition.hpp"
#include "DaxelPipeline/Graph/GraphMerger.hpp"
#include "DaxelPipeline/Intake/ChangeGate.hpp"
#include "DaxelPipeline/Intake/FocusedFieldTracker.hpp"
#include "DaxelPipeline/Intake/IntakeQueue.hpp"
#include "DaxelPipeline/Journal/PipelineJournal.hpp"
#include "DaxelPipeline/PipelineConfiguration.hpp"
#include "DaxelPipeline/PipelineDiagnostics.hpp"

namespace daxel {

class IngestPipeline final : public ObservationSink, public IngestPipelineControl {
public:
    /// Loads the journal (an unreadable one is set aside and its warning becomes the status's
    /// last error); starts nothing and does not touch the database. Never fails.
    IngestPipeline(std::shared_ptr<MemoryStore> store, std::shared_ptr<SettingsStore> settings,
                   std::shared_ptr<ExtractionService> extraction, std::shared_ptr<SummarizationService> summarizer,
                   std::shared_ptr<EmbeddingProvider> embedder, std::shared_ptr<StyleProfileLearner> styleLearner,
                   std::shared_ptr<VoiceStore> voiceStore, std::shared_ptr<AIInsertionLedger> aiInsertions,
                   std::shared_ptr<const SensitiveContentFilter> filter, std::shared_ptr<const WallClock> clock,
                   PipelineConfiguration configuration, std::optional<std::filesystem::path> journalURL,
                   std::shared_ptr<Scheduler> scheduler = nullptr);
    IngestPipeline(const IngestPipeline&) = delete;
    IngestPipeline& operator=(const IngestPipeline&) = delete;
    /// Stops the loop and any running cycle, then waits for every thread the pipeline started:
    /// the drain (which stores everything still queued), the cycle and the backfill.
    ~IngestPipeline() override;

    /// Settles a batch a quit or crash interrupted (once per process), then starts the
    /// background loop and the writing-sample backfill unless the loop runs already.
    void start();
    /// Stops the loop, cancels the running cycle, waits for intake to store what is queued,
    /// commits the open drafts and waits for the cycle to end.
    void stop();

    /// Queues the observation and returns at once; the drain thread processes it.
    void ingest(const CaptureObservation& observation) override;
    /// Waits until the queue is drained, commits every open focused-field draft and runs one
    /// forced cycle after any cycle running now.
    void flush() override;
    /// Forgets the queue, the drafts, the journal (its file is deleted), the counters and the
    /// change gate, after the drain, the cycle and the writing-sample backfill have ended.
    void discardLocalState() override;
    /// Marks every dead-lettered source pending again with no attempts, clears the pause and
    /// saves the journal; throws the store's error and then changes nothing.
    void requeueDeadLetters();

    PipelineStatus status() const;
    PipelineStatus status() override { return std::as_const(*this).status(); }
    /// The current status at once, then every change; a slow consumer gets only the newest.
    AsyncStream<PipelineStatus> statusUpdates() override;
    PipelineDiagnostics diagnosticsSnapshot() const;
    std::vector<DeadLetter> deadLetters() const;
    /// Forgets every baseline and recent hash of the change gate.
    void resetChangeDetection();

    /// Edits a copy of the status and publishes it when it differs.
    void updateStatus(const std::function<void(PipelineStatus&)>& change);
    void setPhase(PipelineStatus::Phase phase);
    /// Prunes the call history to a day, trims the dead letters to their capacity and saves the
    /// journal; a failed save becomes the status's last error. Saves run one at a time, each
    /// writing the newest state. Never fails.
    void persistJournal();

    /// Starts a cycle, or joins the running one, and returns when it has ended; with `force`,
    /// one more forced cycle follows every cycle running at the call.
    void runCycle(bool force) { runCycle(force, std::stop_token{}); }
    /// Idempotent within the pipeline's life: charges the sources of a batch left in flight by
    /// a quit or crash one attempt and records its run as failed.
    void recoverInterruptedBatch();

    /// The vector scaled to unit length; zeros when it has none (all zeros, overflow, NaN).
    static std::vector<float> normalized(const std::vector<float>& vector);

private:
    struct CycleRun;
    enum class BatchOutcome { proceed, halt };

    void loop(std::stop_token token);
    /// Expects the state lock: takes the loop's handle and stops the loop and the running cycle.
    std::optional<Task<void>> cancelLoopAndCycle();
    /// A stop on `starter` (the loop's) keeps a new cycle from starting.
    void runCycle(bool force, const std::stop_token& starter);
    /// Expects the state lock; the new cycle runs on a task of its own.
    void startEarlyCycle();
    /// Expects the state lock; the cycle the caller then runs on its own thread.
    std::shared_ptr<CycleRun> beginCycle(bool force);
    void runCycleBody(const std::shared_ptr<CycleRun>& run);
    /// Waits (with the lock held by `lock`) while a cycle runs; true when there was one.
    bool waitForCycles(std::unique_lock<std::mutex>& lock);
    void waitForDrain(std::unique_lock<std::mutex>& lock);
    void performCycle(bool force, const std::stop_token& token);

    // The extraction step and its batches.
    void runExtraction(const AppSettings& settings, bool force, const std::stop_token& token);
    std::vector<SourceRecord> skipExcluded(const std::vector<SourceRecord>& sources, const CaptureSettings& capture,
                                           Date now);
    void refreshPendingCount();
    BatchOutcome extractBatch(const std::vector<SourceRecord>& batch, ExtractionService& service,
                              const AppSettings& settings, const std::stop_token& token);
    void settleEvidenceDeletedDuringMerge(MergeOutcome& outcome, const std::vector<TypedID<SourceRecord>>& batchIDs);
    BatchOutcome finishFailed(ExtractionRun& run, const std::vector<SourceRecord>& batch,
                              const std::exception_ptr& error, std::optional<Date> callStartedAt,
                              const std::stop_token& token);
    /// Expects the state lock.
    FailureDisposition escalated(const FailureDisposition& disposition, const std::exception_ptr& error);
    std::vector<SourceRecord> deadLetterExhausted(const std::vector<SourceRecord>& sources, Date now);
    /// The back-off after a source's `attempts`-th failure.
    double retryDelay(int64_t attempts) const;
    void recordRun(const ExtractionRun& run);

    // Maintenance steps of the cycle.
    void sweepRetentionIfDue(const AppSettings& settings);
    void runEmbeddingIndex(const AppSettings& settings, const std::stop_token& token);
    void runSummaryRefresh(const AppSettings& settings, bool force, const std::stop_token& token);
    void runStyleRefresh(const AppSettings& settings, bool force, const std::stop_token& token);
    void pruneNodeTouches(Date now);
    bool refreshSummary(const TypedID<Node>& nodeID, SummarizationService& service, const std::stop_token& token);
    void handleBackgroundCallFailure(const std::exception_ptr& error, Date calledAt, const std::string& label,
                                     const std::stop_token& token);
    /// Expects the state lock: a forced run ignores the pause.
    bool isPaused(bool force, Date now) const;
    /// Expects the state lock.
    bool budgetIsFree(Date now) const;
    /// Expects the state lock; the journal is saved by the caller.
    void pauseBackgroundAI();

    void backfillVoiceIfNeeded();
    /// Runs typed text through the authored-text filter into the voice store, counting the
    /// outcome; nothing when learning from typing is off.
    void learnWritingSample(AuthoredTextCandidate candidate, const VoiceSettings& voice);

    void drainLoop();
    void process(const CaptureObservation& observation);
    void commitDrafts(const std::vector<FocusedFieldDraft>& drafts);
    /// The record stored earlier for the field's message that the draft goes on with (a draft
    /// committed on quitting, or when another window was captured, and typed on afterwards).
    std::optional<SourceRecord> earlierRecordOfDraft(const std::string& context, const FocusedFieldDraft& draft);
    /// Remembers the record a context's draft was stored as, or forgets the context's record
    /// (when `id` is absent); saves the journal when it changed.
    void rememberCommittedDraft(const std::string& context, const std::optional<TypedID<SourceRecord>>& id);
    void addWritingSample(const FocusedFieldDraft& draft, const std::optional<TypedID<SourceRecord>>& id);
    /// Stores the record unless the change gate holds it back; the id of a new record.
    std::optional<TypedID<SourceRecord>> storeEvidenceID(const SourceRecord& record);
    /// Bookkeeping after a new record; true when the journal changed and wants saving.
    bool noteInserted(const SourceRecord& record, const TypedID<SourceRecord>& id);
    // The helpers below expect the state lock to be held.
    void countDrop(const std::string& key);
    void changeStatus(const std::function<void(PipelineStatus&)>& change);

    std::shared_ptr<MemoryStore> store_;
    std::shared_ptr<SettingsStore> settingsStore_;
    std::shared_ptr<ExtractionService> extraction_;
    std::shared_ptr<SummarizationService> summarizer_;
    std::shared_ptr<EmbeddingProvider> embedder_;
    std::shared_ptr<StyleProfileLearner> styleLearner_;
    std::shared_ptr<VoiceStore> voiceStore_;
    std::shared_ptr<AIInsertionLedger> aiInsertions_;
    std::shared_ptr<const SensitiveContentFilter> filter_;
    std::shared_ptr<const WallClock> clock_;
    const PipelineConfiguration configuration_;
    const PipelineJournalFile journalFile_;
    std::shared_ptr<Scheduler> scheduler_;

    mutable std::mutex mutex_;  ///< guards everything below
    PipelineJournalState journal_;
    IntakeQueue intake_;
    ChangeGate gate_;
    FocusedFieldTracker drafts_;
    PipelineDiagnostics diagnostics_;
    PipelineStatus currentStatus_;
    AsyncStreamBroadcaster<PipelineStatus> statusStreams_{BufferingPolicy::bufferingNewest(1)};
    int64_t newPendingSinceCycle_ = 0;
    int64_t consecutiveProviderFailures_ = 0;
    bool hasRecoveredJournal_ = false;
    int64_t currentBatchSizeHint_ = 12;
    std::optional<Task<void>> drainTask_;  ///< cleared by the drain thread as its last step
    std::shared_ptr<CycleRun> cycleTask_;  ///< cleared by the cycle as its last step
    std::optional<Task<void>> loopTask_;
    std::optional<Task<void>> backfillTask_;  ///< kept so that a discard can wait for it
    std::condition_variable drainEnded_;  ///< signalled when `drainTask_` is cleared
    std::condition_variable cycleEnded_;  ///< signalled when a cycle has ended

    std::mutex saveMutex_;  ///< one journal save at a time
};

}  // namespace daxel
