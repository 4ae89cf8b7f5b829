#include "DaxelPipeline/PipelineConfiguration.hpp"

namespace daxel {

namespace {
int64_t atLeastOne(int64_t value) { return value > 1 ? value : 1; }
double atLeastZero(double value) { return value >= 0 ? value : 0; }  // false for NaN too
}  // namespace

PipelineConfiguration::PipelineConfiguration(
    int64_t intakeCapacity, double duplicateRefreshInterval, double meaningfulChangeThreshold,
    int64_t minimumExtractableCharacters, int64_t focusedFieldMinimumCharacters, double focusedFieldIdleCommit,
    int64_t contextCacheSize, double schedulerTickInterval, int64_t maxBatchCharacters, int64_t maxBatchesPerTick,
    int64_t maxExtractionAttempts, double retryBaseDelay, double retryMaxDelay, double unavailableCooldown,
    int64_t providerFailuresBeforePause, LLMCallBudget budget, int64_t maxKnownNodesInContext,
    int64_t maxEvidenceRefsPerRecord, int64_t deadLetterCapacity, int64_t summaryTouchThreshold,
    double summaryMinInterval, int64_t maxSummariesPerTick, int64_t minimumMemoriesForSummary,
    int64_t styleSampleThreshold, int64_t styleSampleMinimumWords, int64_t maxStyleSamples, int64_t embeddingBatchSize,
    int64_t maxEmbeddingsPerTick, double embeddingTimeBudgetPerTick, double retentionSweepInterval)
    : intakeCapacity(atLeastOne(intakeCapacity)),
      duplicateRefreshInterval(duplicateRefreshInterval),
      meaningfulChangeThreshold(meaningfulChangeThreshold),
      minimumExtractableCharacters(minimumExtractableCharacters),
      focusedFieldMinimumCharacters(focusedFieldMinimumCharacters),
      focusedFieldIdleCommit(focusedFieldIdleCommit),
      contextCacheSize(atLeastOne(contextCacheSize)),
      schedulerTickInterval(schedulerTickInterval),
      maxBatchCharacters(maxBatchCharacters),
      maxBatchesPerTick(atLeastOne(maxBatchesPerTick)),
      maxExtractionAttempts(atLeastOne(maxExtractionAttempts)),
      retryBaseDelay(retryBaseDelay),
      retryMaxDelay(retryMaxDelay),
      unavailableCooldown(unavailableCooldown),
      providerFailuresBeforePause(atLeastOne(providerFailuresBeforePause)),
      budget(budget),
      maxKnownNodesInContext(maxKnownNodesInContext),
      maxEvidenceRefsPerRecord(atLeastOne(maxEvidenceRefsPerRecord)),
      deadLetterCapacity(atLeastOne(deadLetterCapacity)),
      summaryTouchThreshold(atLeastOne(summaryTouchThreshold)),
      summaryMinInterval(summaryMinInterval),
      maxSummariesPerTick(maxSummariesPerTick),
      minimumMemoriesForSummary(minimumMemoriesForSummary),
      styleSampleThreshold(atLeastOne(styleSampleThreshold)),
      styleSampleMinimumWords(styleSampleMinimumWords),
      maxStyleSamples(atLeastOne(maxStyleSamples)),
      embeddingBatchSize(atLeastOne(embeddingBatchSize)),
      maxEmbeddingsPerTick(maxEmbeddingsPerTick),
      embeddingTimeBudgetPerTick(atLeastZero(embeddingTimeBudgetPerTick)),
      retentionSweepInterval(retentionSweepInterval) {}

PipelineConfiguration PipelineConfiguration::atLaunch() {
    return PipelineConfiguration(64, 60, 0.9, 80, 20, 600, 256, 30, 24000, 4, 3, 60, 3600, 300, 2, LLMCallBudget(40, 300),
                                 60, 50, 500, 3, 21600, 3, 2, 8, 8, 20, 4, 256, 3.0, 3600);
}

}  // namespace daxel
