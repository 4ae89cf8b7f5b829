#pragma once
// The one object through which captured text becomes memory. It owns the pipeline's working
// state (journal, intake queue, change gate, drafts, counters, status) behind one lock, which is
// never held across a store call, a file write or a model call. Observations are taken in at
// once and processed, one after another in queue order, by a drain thread that runs only while
// the queue holds work.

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
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Voice/AIInsertionLedger.hpp"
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
                   PipelineConfiguration configuration, std::optional<std::filesystem::path> journalURL);
    IngestPipeline(const IngestPipeline&) = delete;
    IngestPipeline& operator=(const IngestPipeline&) = delete;
    /// Waits for the drain thread, which stores everything still queued.
    ~IngestPipeline() override;

    /// Queues the observation and returns at once; the drain thread processes it.
    void ingest(const CaptureObservation& observation) override;
    /// Waits until the queue is drained and commits every open focused-field draft.
    void flush() override;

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

private:
    void drainLoop();
    void process(const CaptureObservation& observation);
    void commitDrafts(const std::vector<FocusedFieldDraft>& drafts);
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
    std::optional<Task<void>> cycleTask_;
    std::optional<Task<void>> loopTask_;
    std::condition_variable drainEnded_;  ///< signalled when `drainTask_` is cleared

    std::mutex saveMutex_;  ///< one journal save at a time
};

}  // namespace daxel
