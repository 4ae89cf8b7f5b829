// The maintenance steps of a cycle: the retention sweep, embedding indexing, entity summaries
// and the style profile, and the handling of a failed background model call they share.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPipeline/IngestPipeline.hpp"

namespace daxel {

namespace {

/// Evidence records handed to one summary, and memories read for it.
constexpr std::size_t summaryEvidenceLimit = 20;
constexpr int64_t summaryMemoryLimit = 50;

}  // namespace

bool IngestPipeline::isPaused(bool force, Date now) const {
    return !force && journal_.extractionPausedUntil && now < *journal_.extractionPausedUntil;
}

bool IngestPipeline::budgetIsFree(Date now) const {
    return !configuration_.budget.nextAllowedDate(journal_.backgroundCalls, now);
}

// MARK: - Retention

void IngestPipeline::sweepRetentionIfDue(const AppSettings& settings) {
    const auto days = settings.privacy.sourceRetentionDays;
    if (!days || *days < 1) return;
    const Date now = clock_->now();
    {
        std::lock_guard lock(mutex_);
        if (journal_.lastRetentionSweepAt &&
            now.secondsSince(*journal_.lastRetentionSweepAt) < configuration_.retentionSweepInterval)
            return;
    }
    const Date cutoff = now.adding(-static_cast<double>(*days) * 86400.0);
    DeletionReport report;
    try {
        report = store_->deleteSourcesCapturedBefore(cutoff);
    } catch (const std::exception& error) {
        const std::string message = "Retention cleanup failed: " + localizedDescription(error);
        updateStatus([&](PipelineStatus& s) { s.lastError = message; });
        return;
    }
    {
        std::lock_guard lock(mutex_);
        diagnostics_.retentionDeletions += report.sourcesDeleted;
        journal_.lastRetentionSweepAt = now;
        // A later capture of deleted text must be stored again, not taken for a duplicate.
        if (report.sourcesDeleted > 0) gate_.reset();
    }
    persistJournal();
}

// MARK: - Embeddings

std::vector<float> IngestPipeline::normalized(const std::vector<float>& vector) {
    float sum = 0;
    for (float v : vector) sum += v * v;
    const float norm = std::sqrt(sum);
    if (!(sum > 0) || !std::isfinite(norm)) return std::vector<float>(vector.size(), 0.0f);
    std::vector<float> unit(vector.size());
    std::transform(vector.begin(), vector.end(), unit.begin(), [norm](float v) { return v / norm; });
    return unit;
}

void IngestPipeline::runEmbeddingIndex(const AppSettings& settings, const std::stop_token& token) {
    if (!embedder_) return;
    if (settings.ai.embeddingBackend == EmbeddingBackend::disabled) return;
    if (!embedder_->isLocal() && !settings.privacy.cloudProcessingEnabled) return;
    // Whole milliseconds; a budget too large to count in them is no limit within a tick.
    const double budget = configuration_.embeddingTimeBudgetPerTick * 1000.0;
    const auto milliseconds = std::chrono::milliseconds(
        static_cast<int64_t>(std::isfinite(budget) ? std::clamp(budget, 0.0, 1.0e12) : 1.0e12));
    const auto deadline = scheduler_->instantAfter(milliseconds);
    if (configuration_.maxEmbeddingsPerTick < 1) return;
    const std::string modelID = embedder_->modelID();
    const std::set<SearchTargetKind> kinds{SearchTargetKind::source, SearchTargetKind::memory, SearchTargetKind::node};
    int64_t written = 0;
    for (;;) {
        if (token.stop_requested() || !(scheduler_->now() < deadline)) return;
        std::vector<EmbeddingWorkItem> items;
        try {
            // Always the full batch, not what is left of the tick's count.
            items = store_->itemsNeedingEmbedding(modelID, kinds, configuration_.embeddingBatchSize);
        } catch (const std::exception& error) {
            const std::string message = "Could not read the embedding queue: " + localizedDescription(error);
            updateStatus([&](PipelineStatus& s) { s.lastError = message; });
            return;
        }
        if (items.empty()) return;
        setPhase(PipelineStatus::Phase::indexing);
        try {
            std::vector<std::string> texts;
            texts.reserve(items.size());
            for (const auto& item : items) texts.push_back(item.text);
            const auto vectors = embedder_->embed(texts, token);
            if (vectors.size() != items.size())
                throw DaxelError::invalidModelOutput("embedder returned " + std::to_string(vectors.size()) +
                                                     " vectors for " + std::to_string(items.size()) + " inputs");
            const Date now = clock_->now();
            const auto dimensions = static_cast<std::size_t>(std::max<int64_t>(embedder_->dimensions(), 0));
            std::vector<EmbeddingRecord> records;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (vectors[i].size() == dimensions)  // a wrong length leaves the item pending
                    records.push_back({items[i].target, modelID, normalized(vectors[i]), items[i].contentHash, now});
            if (records.empty()) throw DaxelError::invalidModelOutput("embedder returned vectors of the wrong dimension");
            store_->upsertEmbeddings(records);
            const auto count = static_cast<int64_t>(records.size());
            written += count;
            std::lock_guard lock(mutex_);
            diagnostics_.embeddingsWritten += count;
        } catch (const std::exception& error) {
            if (token.stop_requested()) return;
            const std::string message = "Embedding failed: " + localizedDescription(error);
            updateStatus([&](PipelineStatus& s) { s.lastError = message; });
            return;
        }
        std::this_thread::yield();  // intake waiting on the lock gets its turn
        if (written >= configuration_.maxEmbeddingsPerTick) return;
    }
}

// MARK: - Entity summaries

void IngestPipeline::pruneNodeTouches(Date now) {
    bool removed = false;
    {
        std::lock_guard lock(mutex_);
        removed = std::erase_if(journal_.nodeTouches, [&](const auto& entry) {
                      const NodeTouchState& touch = entry.second;
                      return touch.pendingTouches == 0 &&
                             (!touch.lastSummarizedAt ||
                              now.secondsSince(*touch.lastSummarizedAt) >= configuration_.summaryMinInterval);
                  }) > 0;
    }
    if (removed) persistJournal();
}

void IngestPipeline::runSummaryRefresh(const AppSettings& settings, bool force, const std::stop_token& token) {
    if (!summarizer_) return;
    if (!ExtractionAvailability::evaluate(settings, true).isAvailable()) return;
    {
        std::lock_guard lock(mutex_);
        if (isPaused(force, clock_->now())) return;
    }
    const Date now = clock_->now();
    pruneNodeTouches(now);
    std::vector<std::pair<TypedID<Node>, int64_t>> candidates;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, touch] : journal_.nodeTouches) {
            if (touch.pendingTouches < configuration_.summaryTouchThreshold) continue;
            if (touch.lastSummarizedAt && now.secondsSince(*touch.lastSummarizedAt) < configuration_.summaryMinInterval)
                continue;
            if (touch.lastAttemptAt && now.secondsSince(*touch.lastAttemptAt) < configuration_.retryBaseDelay) continue;
            candidates.emplace_back(id, touch.pendingTouches);
        }
    }
    // Most touches first, then by identifier in plain byte order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first.rawValue < b.first.rawValue;
    });
    if (configuration_.maxSummariesPerTick < 1 || candidates.empty()) return;
    const auto limit = std::min<std::size_t>(candidates.size(),
                                             static_cast<std::size_t>(4 * configuration_.maxSummariesPerTick));
    int64_t attempts = 0;
    bool previousCounted = false;
    for (std::size_t i = 0; i < limit; ++i) {
        if (i > 0 && previousCounted && ++attempts >= configuration_.maxSummariesPerTick) return;
        if (token.stop_requested()) return;
        {
            std::lock_guard lock(mutex_);
            const Date current = clock_->now();
            if (isPaused(force, current) || !budgetIsFree(current)) return;
        }
        previousCounted = refreshSummary(candidates[i].first, *summarizer_, token);
    }
}

bool IngestPipeline::refreshSummary(const TypedID<Node>& nodeID, SummarizationService& service,
                                    const std::stop_token& token) {
    const Date calledAt = clock_->now();
    {
        std::lock_guard lock(mutex_);
        if (auto it = journal_.nodeTouches.find(nodeID); it != journal_.nodeTouches.end())
            it->second.lastAttemptAt = calledAt;
    }
    try {
        const auto node = store_->node(nodeID);
        if (!node) {
            {
                std::lock_guard lock(mutex_);
                journal_.nodeTouches.erase(nodeID);
            }
            persistJournal();
            return false;
        }
        MemoryQuery query;
        query.subject = nodeID;
        query.statuses = {MemoryStatus::active};
        query.limit = summaryMemoryLimit;
        const auto memories = store_->memories(query);
        if (static_cast<int64_t>(memories.size()) < configuration_.minimumMemoriesForSummary) {
            {
                std::lock_guard lock(mutex_);
                if (auto it = journal_.nodeTouches.find(nodeID); it != journal_.nodeTouches.end())
                    it->second.pendingTouches = 0;
            }
            persistJournal();
            return false;
        }
        std::vector<TypedID<SourceRecord>> sourceIDs;
        std::set<TypedID<SourceRecord>> seen;
        for (const auto& memory : memories)
            for (const auto& ref : memory.provenance.evidence)
                if (sourceIDs.size() < summaryEvidenceLimit && seen.insert(ref.sourceRecordID).second)
                    sourceIDs.push_back(ref.sourceRecordID);
        const auto evidence = store_->sources(sourceIDs);
        setPhase(PipelineStatus::Phase::summarizing);
        {
            std::lock_guard lock(mutex_);
            journal_.backgroundCalls.push_back(calledAt);  // counted before the call, so a crash counts it
        }
        persistJournal();
        const NodeSummary summary = service.summarize(*node, memories, evidence, token);
        const std::string text(Text::trimmingWhiteSpace(summary.text));
        if (summary.nodeID != nodeID || text.empty())
            throw DaxelError::invalidModelOutput("summary was empty or for a different node");
        if (!(node->isUserVerified && node->summary)) {
            std::vector<EvidenceRef> refs = summary.evidence;
            for (const auto& record : evidence) refs.push_back(EvidenceRef{record.id, std::nullopt, std::nullopt, std::nullopt});
            store_->setNodeSummary(text, refs, nodeID);
        }
        {
            std::lock_guard lock(mutex_);
            const Date finished = clock_->now();
            journal_.nodeTouches[nodeID] = NodeTouchState{0, finished, finished};
            ++diagnostics_.summariesRefreshed;
        }
        persistJournal();
        return true;
    } catch (...) {
        handleBackgroundCallFailure(std::current_exception(), calledAt, "Summary refresh", token);
        return true;
    }
}

// MARK: - Style profiles

void IngestPipeline::runStyleRefresh(const AppSettings& settings, bool force, const std::stop_token& token) {
    if (!styleLearner_) return;
    std::vector<TypedID<SourceRecord>> taken;
    {
        std::lock_guard lock(mutex_);
        if (static_cast<int64_t>(journal_.styleSampleIDs.size()) < configuration_.styleSampleThreshold) return;
        if (token.stop_requested() || isPaused(force, clock_->now())) return;
    }
    if (!ExtractionAvailability::evaluate(settings, true).isAvailable()) return;
    {
        std::lock_guard lock(mutex_);
        if (!budgetIsFree(clock_->now())) return;
        taken = journal_.styleSampleIDs;
    }
    const auto report = [&](const std::exception& error) {
        if (token.stop_requested()) return;
        const std::string message = "Style profile refresh failed: " + localizedDescription(error);
        updateStatus([&](PipelineStatus& s) { s.lastError = message; });
    };
    const auto recent = static_cast<std::size_t>(std::max<int64_t>(configuration_.maxStyleSamples, 0));
    const std::vector<TypedID<SourceRecord>> sent(taken.end() - static_cast<std::ptrdiff_t>(std::min(recent, taken.size())),
                                                  taken.end());
    std::vector<StyleExample> examples;
    std::optional<StyleProfile> previous;
    try {
        for (const auto& record : store_->sources(sent)) examples.push_back(StyleExample{record.id, record.text});
        if (static_cast<int64_t>(examples.size()) < configuration_.styleSampleThreshold) {
            // Records were deleted meanwhile; intake will add more.
            {
                std::lock_guard lock(mutex_);
                std::vector<TypedID<SourceRecord>> found;
                for (const auto& example : examples) found.push_back(*example.sourceRecordID);
                journal_.styleSampleIDs = std::move(found);
            }
            persistJournal();
            return;
        }
        previous = store_->latestStyleProfile(std::string(StyleProfile::defaultAudience));
    } catch (const std::exception& error) {
        report(error);
        return;
    }
    setPhase(PipelineStatus::Phase::summarizing);
    const Date calledAt = clock_->now();
    {
        std::lock_guard lock(mutex_);
        journal_.backgroundCalls.push_back(calledAt);
    }
    persistJournal();
    StyleProfile profile;
    try {
        profile = styleLearner_->learnProfile(std::string(StyleProfile::defaultAudience), examples, previous, token);
    } catch (...) {
        handleBackgroundCallFailure(std::current_exception(), calledAt, "Style profile refresh", token);
        return;
    }
    try {
        store_->saveStyleProfile(profile);
    } catch (const std::exception& error) {
        report(error);  // the call stays counted and the samples stay for the next tick
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The samples this profile learned from are used up; ones typed during the call wait
        // for the next.
        const std::set<TypedID<SourceRecord>> used(taken.begin(), taken.end());
        std::erase_if(journal_.styleSampleIDs, [&](const auto& id) { return used.count(id) > 0; });
        ++diagnostics_.styleProfilesLearned;
    }
    persistJournal();
}

void IngestPipeline::handleBackgroundCallFailure(const std::exception_ptr& error, Date calledAt,
                                                 const std::string& label, const std::stop_token& token) {
    {
        std::lock_guard lock(mutex_);
        if (!FailureDisposition::mayHaveReachedProvider(error)) LLMCallBudget::refund(journal_.backgroundCalls, calledAt);
        if (!token.stop_requested() &&
            std::holds_alternative<FailureDisposition::Pause>(FailureDisposition::classify(error).value))
            pauseBackgroundAI();
    }
    persistJournal();
    if (token.stop_requested()) return;
    const std::string message = label + " failed: " + localizedDescription(error);
    updateStatus([&](PipelineStatus& s) { s.lastError = message; });
}

}  // namespace daxel
