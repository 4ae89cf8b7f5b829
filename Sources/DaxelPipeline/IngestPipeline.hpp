#pragma once
// The one object through which captured text becomes memory. It owns the pipeline's working
// state (journal, intake queue, change gate, drafts, counters, status) behind one lock, which is
// never held across a store call, a file write or a model call.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "DaxelCore/Models/Runtime/PipelineStatus.hpp"
#include "DaxelCore/Protocols/EmbeddingProvider.hpp"
#include "DaxelCore/Protocols/ExtractionService.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Protocols/SensitiveContentFilter.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/StyleProfileLearner.hpp"
#include "DaxelCore/Protocols/SummarizationService.hpp"
#include "DaxelCore/Protocols/VoiceStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelCore/Voice/AIInsertionLedger.hpp"
#include "DaxelPipeline/Intake/ChangeGate.hpp"
#include "DaxelPipeline/Intake/FocusedFieldTracker.hpp"
#include "DaxelPipeline/Intake/IntakeQueue.hpp"
#include "DaxelPipeline/Journal/PipelineJournal.hpp"
#include "DaxelPipeline/PipelineConfiguration.hpp"
#include "DaxelPipeline/PipelineDiagnostics.hpp"

namespace daxel {

class IngestPipeline {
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

    PipelineStatus status() const;
    /// The current status at once, then every change; a slow consumer gets only the newest.
    AsyncStream<PipelineStatus> statusUpdates();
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

    std::mutex saveMutex_;  ///< one journal save at a time
};

}  // namespace daxel
