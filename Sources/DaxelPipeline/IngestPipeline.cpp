#include "DaxelPipeline/IngestPipeline.hpp"

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

IngestPipeline::IngestPipeline(std::shared_ptr<MemoryStore> store, std::shared_ptr<SettingsStore> settings,
                               std::shared_ptr<ExtractionService> extraction,
                               std::shared_ptr<SummarizationService> summarizer,
                               std::shared_ptr<EmbeddingProvider> embedder,
                               std::shared_ptr<StyleProfileLearner> styleLearner,
                               std::shared_ptr<VoiceStore> voiceStore, std::shared_ptr<AIInsertionLedger> aiInsertions,
                               std::shared_ptr<const SensitiveContentFilter> filter,
                               std::shared_ptr<const WallClock> clock, PipelineConfiguration configuration,
                               std::optional<std::filesystem::path> journalURL)
    : store_(std::move(store)),
      settingsStore_(std::move(settings)),
      extraction_(std::move(extraction)),
      summarizer_(std::move(summarizer)),
      embedder_(std::move(embedder)),
      styleLearner_(std::move(styleLearner)),
      voiceStore_(std::move(voiceStore)),
      aiInsertions_(std::move(aiInsertions)),
      filter_(std::move(filter)),
      clock_(std::move(clock)),
      configuration_(configuration),
      journalFile_{std::move(journalURL)},
      intake_(configuration.intakeCapacity),
      gate_(configuration.contextCacheSize, configuration.meaningfulChangeThreshold,
            configuration.duplicateRefreshInterval),
      drafts_{{}, configuration.focusedFieldMinimumCharacters, configuration.focusedFieldIdleCommit} {
    auto [state, warning] = journalFile_.load();
    journal_ = std::move(state);
    currentStatus_.lastError = std::move(warning);
}

PipelineStatus IngestPipeline::status() const {
    std::lock_guard lock(mutex_);
    return currentStatus_;
}

AsyncStream<PipelineStatus> IngestPipeline::statusUpdates() {
    // Registered under the lock that every change takes, so the first value is the status
    // current at registration and every later change follows it.
    std::lock_guard lock(mutex_);
    return statusStreams_.subscribe(currentStatus_);
}

PipelineDiagnostics IngestPipeline::diagnosticsSnapshot() const {
    std::lock_guard lock(mutex_);
    return diagnostics_;
}

std::vector<DeadLetter> IngestPipeline::deadLetters() const {
    std::lock_guard lock(mutex_);
    return journal_.deadLetters;
}

void IngestPipeline::resetChangeDetection() {
    std::lock_guard lock(mutex_);
    gate_.reset();
}

void IngestPipeline::updateStatus(const std::function<void(PipelineStatus&)>& change) {
    std::lock_guard lock(mutex_);
    changeStatus(change);
}

void IngestPipeline::changeStatus(const std::function<void(PipelineStatus&)>& change) {
    PipelineStatus changed = currentStatus_;
    change(changed);
    if (changed == currentStatus_) return;
    currentStatus_ = changed;
    statusStreams_.yield(changed);
}

void IngestPipeline::setPhase(PipelineStatus::Phase phase) {
    updateStatus([phase](PipelineStatus& s) { s.phase = phase; });
}

void IngestPipeline::persistJournal() {
    {
        std::lock_guard lock(mutex_);
        journal_.backgroundCalls = LLMCallBudget::prune(journal_.backgroundCalls, clock_->now());
        const auto capacity = static_cast<std::size_t>(configuration_.deadLetterCapacity);
        if (journal_.deadLetters.size() > capacity)
            journal_.deadLetters.erase(journal_.deadLetters.begin(),
                                       journal_.deadLetters.end() - static_cast<std::ptrdiff_t>(capacity));
    }
    // The snapshot is taken after the save lock, so a save never writes an older state than the
    // one before it.
    std::lock_guard saving(saveMutex_);
    PipelineJournalState snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = journal_;
    }
    try {
        journalFile_.save(snapshot);
    } catch (const std::exception& error) {
        const std::string message = "Could not save pipeline journal: " + localizedDescription(error);
        updateStatus([&](PipelineStatus& s) { s.lastError = message; });
    }
}

}  // namespace daxel
