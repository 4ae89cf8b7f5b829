#include "DaxelPipeline/IngestPipeline.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/ThreadSettling.hpp"

namespace daxel {

/// One cycle: run on the thread that started it (the loop, a flush) or, for the intake's early
/// start, on a task of its own. Everyone waiting for it waits for `finished`.
struct IngestPipeline::CycleRun {
    bool force = false;
    std::stop_source stop;       ///< cancelled by stop(), discardLocalState() and the destructor
    bool finished = false;       ///< guarded by the state lock
    std::optional<Task<void>> task;
};

IngestPipeline::IngestPipeline(std::shared_ptr<MemoryStore> store, std::shared_ptr<SettingsStore> settings,
                               std::shared_ptr<ExtractionService> extraction,
                               std::shared_ptr<SummarizationService> summarizer,
                               std::shared_ptr<EmbeddingProvider> embedder,
                               std::shared_ptr<StyleProfileLearner> styleLearner,
                               std::shared_ptr<VoiceStore> voiceStore, std::shared_ptr<AIInsertionLedger> aiInsertions,
                               std::shared_ptr<const SensitiveContentFilter> filter,
                               std::shared_ptr<const WallClock> clock, PipelineConfiguration configuration,
                               std::optional<std::filesystem::path> journalURL, std::shared_ptr<Scheduler> scheduler)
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
      scheduler_(scheduler ? std::move(scheduler) : std::make_shared<SystemScheduler>()),
      intake_(configuration.intakeCapacity),
      gate_(configuration.contextCacheSize, configuration.meaningfulChangeThreshold,
            configuration.duplicateRefreshInterval),
      drafts_{{}, configuration.focusedFieldMinimumCharacters, configuration.focusedFieldIdleCommit} {
    auto [state, warning] = journalFile_.load();
    journal_ = std::move(state);
    currentStatus_.lastError = std::move(warning);
}

IngestPipeline::~IngestPipeline() {
    // Unlike stop(), the running cycle is cancelled: nothing may outlive the pipeline, and a
    // batch cut off here is settled like any interrupted one.
    std::optional<Task<void>> loop;
    std::optional<Task<void>> backfill;
    {
        std::unique_lock lock(mutex_);
        loop = cancelLoopAndCycle();
        waitForDrain(lock);
        waitForCycles(lock);
        backfill = std::move(backfillTask_);
        backfillTask_.reset();
    }
    loop.reset();
    backfill.reset();
}

// MARK: - Starting and stopping

std::optional<Task<void>> IngestPipeline::cancelLoopAndCycle() {
    std::optional<Task<void>> loop = std::move(loopTask_);
    loopTask_.reset();  // a later start() starts a new loop
    if (loop) loop->cancel();
    if (cycleTask_) cycleTask_->stop.request_stop();
    return loop;
}

void IngestPipeline::start() {
    recoverInterruptedBatch();
    std::optional<Task<void>> previousBackfill;
    std::lock_guard lock(mutex_);
    if (loopTask_) return;
    // One backfill per start; one still running from an earlier start goes on in its place.
    if (!backfillTask_ || backfillTask_->isFinished()) {
        previousBackfill = std::move(backfillTask_);
        backfillTask_.emplace([this](std::stop_token) { backfillVoiceIfNeeded(); });
    }
    loopTask_.emplace([this](std::stop_token token) { loop(std::move(token)); });
}

void IngestPipeline::loop(std::stop_token token) {
    // The tick is a pause between cycles, never shorter than 10 ms.
    const double tick = std::clamp(configuration_.schedulerTickInterval, 0.01, 1.0e9);
    const auto pause =
        std::chrono::duration_cast<Scheduler::Duration>(std::chrono::nanoseconds(static_cast<int64_t>(tick * 1e9)));
    while (!token.stop_requested()) {
        runCycle(false, token);
        try {
            scheduler_->sleep(pause, token);
        } catch (const CancellationError&) {
            // The loop was stopped; the check above ends it.
        }
    }
}

void IngestPipeline::stop() {
    std::optional<Task<void>> loop;
    std::vector<FocusedFieldDraft> open;
    {
        std::unique_lock lock(mutex_);
        loop = cancelLoopAndCycle();
        waitForDrain(lock);  // not cancelled: everything queued is still stored
        open = drafts_.finishAll();
    }
    commitDrafts(open);
    {
        std::unique_lock lock(mutex_);
        waitForCycles(lock);
    }
    loop.reset();  // the stopped loop ends at its check or in its sleep
}

void IngestPipeline::flush() {
    std::vector<FocusedFieldDraft> open;
    {
        std::unique_lock lock(mutex_);
        waitForDrain(lock);
        open = drafts_.finishAll();
    }
    commitDrafts(open);
    runCycle(true);
}

void IngestPipeline::discardLocalState() {
    std::optional<Task<void>> backfill;
    {
        std::unique_lock lock(mutex_);
        intake_ = IntakeQueue(configuration_.intakeCapacity);
        drafts_ = FocusedFieldTracker{{}, configuration_.focusedFieldMinimumCharacters,
                                      configuration_.focusedFieldIdleCommit};
        if (cycleTask_) cycleTask_->stop.request_stop();
        waitForDrain(lock);
        waitForCycles(lock);
        backfill = std::move(backfillTask_);
        backfillTask_.reset();
    }
    // A running backfill would add samples from records it read before a wipe that follows
    // this discard, and would write its version into the fresh journal: it ends first.
    backfill.reset();
    {
        std::lock_guard lock(mutex_);
        drafts_ = FocusedFieldTracker{{}, configuration_.focusedFieldMinimumCharacters,
                                      configuration_.focusedFieldIdleCommit};
        gate_.reset();
        journal_ = PipelineJournalState{};
        diagnostics_ = PipelineDiagnostics{};
        newPendingSinceCycle_ = 0;
        changeStatus([](PipelineStatus& s) {
            s.pendingExtraction = 0;
            s.lastError.reset();
        });
    }
    std::lock_guard saving(saveMutex_);
    journalFile_.remove();
}

void IngestPipeline::requeueDeadLetters() {
    std::vector<TypedID<SourceRecord>> ids;
    {
        std::lock_guard lock(mutex_);
        for (const auto& letter : journal_.deadLetters) ids.push_back(letter.sourceID);
    }
    if (ids.empty()) return;
    const Date now = clock_->now();
    store_->setExtractionState(ExtractionState::pending, ids, std::nullopt, now);
    // Pending keeps the stored attempt count; a source given up after its last failed attempt
    // would otherwise fail once more into a state no list offers again.
    store_->resetExtractionAttempts(ids);
    {
        std::lock_guard lock(mutex_);
        const std::set<TypedID<SourceRecord>> requeued(ids.begin(), ids.end());
        for (const auto& id : ids) journal_.attempts.erase(id);
        // Letters given up while the store was busy stay for the next re-queue.
        std::erase_if(journal_.deadLetters, [&](const DeadLetter& l) { return requeued.count(l.sourceID) > 0; });
        journal_.extractionPausedUntil.reset();
    }
    persistJournal();
}

// MARK: - Cycles

void IngestPipeline::runCycle(bool force, const std::stop_token& starter) {
    std::unique_lock lock(mutex_);
    const bool waited = waitForCycles(lock);
    if (waited && !force) return;  // the cycle waited for counts as this call's
    if (starter.stop_requested()) return;
    auto run = beginCycle(force);
    lock.unlock();
    runCycleBody(run);
}

std::shared_ptr<IngestPipeline::CycleRun> IngestPipeline::beginCycle(bool force) {
    auto run = std::make_shared<CycleRun>();
    run->force = force;
    cycleTask_ = run;
    return run;
}

void IngestPipeline::startEarlyCycle() {
    auto run = beginCycle(false);
    // The body's last step takes the state lock, which the caller holds until the handle is in
    // place.
    run->task.emplace([this, run](std::stop_token) { runCycleBody(run); });
}

void IngestPipeline::runCycleBody(const std::shared_ptr<CycleRun>& run) {
    try {
        performCycle(run->force, run->stop.get_token());
    } catch (...) {
        // Every step reports its own failures; nothing escapes into the caller's thread.
    }
    std::optional<Task<void>> self;
    std::lock_guard lock(mutex_);
    if (!drainTask_) changeStatus([](PipelineStatus& s) { s.phase = PipelineStatus::Phase::idle; });
    run->finished = true;
    self = std::move(run->task);  // dropped on its own thread, the task ends by itself
    run->task.reset();
    cycleTask_.reset();
    cycleEnded_.notify_all();
}

bool IngestPipeline::waitForCycles(std::unique_lock<std::mutex>& lock) {
    bool waited = false;
    while (cycleTask_) {
        auto run = cycleTask_;
        ThreadSettling::willBlock();
        cycleEnded_.wait(lock, [&] { return run->finished; });
        waited = true;
    }
    return waited;
}

void IngestPipeline::waitForDrain(std::unique_lock<std::mutex>& lock) {
    if (!drainTask_) return;
    ThreadSettling::willBlock();
    drainEnded_.wait(lock, [&] { return !drainTask_; });
}

void IngestPipeline::performCycle(bool force, const std::stop_token& token) {
    {
        std::lock_guard lock(mutex_);
        newPendingSinceCycle_ = 0;
    }
    const AppSettings settings = settingsStore_->current();
    {
        std::lock_guard lock(mutex_);
        currentBatchSizeHint_ = std::max<int64_t>(settings.ai.extractionBatchSize, 1);
    }
    sweepRetentionIfDue(settings);  // even in a cancelled cycle
    if (!token.stop_requested()) runExtraction(settings, force, token);
    if (!token.stop_requested()) runEmbeddingIndex(settings, token);
    if (!token.stop_requested()) runSummaryRefresh(settings, force, token);
    if (!token.stop_requested()) runStyleRefresh(settings, force, token);
    if (!token.stop_requested()) refreshPendingCount();
}

// MARK: - Status and journal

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

void IngestPipeline::pauseBackgroundAI() {
    journal_.extractionPausedUntil = clock_->now().adding(configuration_.unavailableCooldown);
    changeStatus([](PipelineStatus& s) { s.extractionUnavailable = true; });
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
