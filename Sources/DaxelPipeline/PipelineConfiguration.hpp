#pragma once
// The pipeline's tuning values: built once at launch with fixed values and kept unchanged by
// the pipeline for its whole life.

#include <cstdint>

#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelPipeline/Extraction/LLMCallBudget.hpp"

namespace daxel {

struct PipelineConfiguration {
    int64_t intakeCapacity;
    double duplicateRefreshInterval;
    double meaningfulChangeThreshold;
    int64_t minimumExtractableCharacters;
    int64_t focusedFieldMinimumCharacters;
    double focusedFieldIdleCommit;
    int64_t contextCacheSize;
    double schedulerTickInterval;
    int64_t maxBatchCharacters;
    int64_t maxBatchesPerTick;
    int64_t maxExtractionAttempts;
    double retryBaseDelay;
    double retryMaxDelay;
    double unavailableCooldown;
    int64_t providerFailuresBeforePause;
    LLMCallBudget budget;
    int64_t maxKnownNodesInContext;
    int64_t maxEvidenceRefsPerRecord;
    int64_t deadLetterCapacity;
    int64_t summaryTouchThreshold;
    double summaryMinInterval;
    int64_t maxSummariesPerTick;
    int64_t minimumMemoriesForSummary;
    int64_t styleSampleThreshold;
    int64_t styleSampleMinimumWords;
    int64_t maxStyleSamples;
    int64_t embeddingBatchSize;
    int64_t maxEmbeddingsPerTick;
    double embeddingTimeBudgetPerTick;
    double retentionSweepInterval;

    /// Every value is required. Eleven counts are raised to at least 1, the embedding time budget
    /// to at least 0 (a value that is not a number counts as 0); the rest are kept as given.
    PipelineConfiguration(int64_t intakeCapacity, double duplicateRefreshInterval, double meaningfulChangeThreshold,
                          int64_t minimumExtractableCharacters, int64_t focusedFieldMinimumCharacters,
                          double focusedFieldIdleCommit, int64_t contextCacheSize, double schedulerTickInterval,
                          int64_t maxBatchCharacters, int64_t maxBatchesPerTick, int64_t maxExtractionAttempts,
                          double retryBaseDelay, double retryMaxDelay, double unavailableCooldown,
                          int64_t providerFailuresBeforePause, LLMCallBudget budget, int64_t maxKnownNodesInContext,
                          int64_t maxEvidenceRefsPerRecord, int64_t deadLetterCapacity, int64_t summaryTouchThreshold,
                          double summaryMinInterval, int64_t maxSummariesPerTick, int64_t minimumMemoriesForSummary,
                          int64_t styleSampleThreshold, int64_t styleSampleMinimumWords, int64_t maxStyleSamples,
                          int64_t embeddingBatchSize, int64_t maxEmbeddingsPerTick, double embeddingTimeBudgetPerTick,
                          double retentionSweepInterval);

    /// The values the application starts the pipeline with.
    static PipelineConfiguration atLaunch();

    bool operator==(const PipelineConfiguration&) const = default;
};
DAXEL_HASHABLE(PipelineConfiguration, intakeCapacity, duplicateRefreshInterval, meaningfulChangeThreshold,
               minimumExtractableCharacters, focusedFieldMinimumCharacters, focusedFieldIdleCommit, contextCacheSize,
               schedulerTickInterval, maxBatchCharacters, maxBatchesPerTick, maxExtractionAttempts, retryBaseDelay,
               retryMaxDelay, unavailableCooldown, providerFailuresBeforePause, budget, maxKnownNodesInContext,
               maxEvidenceRefsPerRecord, deadLetterCapacity, summaryTouchThreshold, summaryMinInterval,
               maxSummariesPerTick, minimumMemoriesForSummary, styleSampleThreshold, styleSampleMinimumWords,
               maxStyleSamples, embeddingBatchSize, maxEmbeddingsPerTick, embeddingTimeBudgetPerTick,
               retentionSweepInterval)

}  // namespace daxel
