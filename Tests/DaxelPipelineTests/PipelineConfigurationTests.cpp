#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "DaxelPipeline/DaxelPipelineModule.hpp"
#include "DaxelPipeline/PipelineConfiguration.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

namespace daxel {
namespace {

/// The launch values with the given changes applied through the initialiser.
PipelineConfiguration built(int64_t floorCount, double embeddingBudget, int64_t free, LLMCallBudget budget = {40, 300}) {
    return PipelineConfiguration(floorCount, 60, 0.9, free, free, 600, floorCount, 30, free, floorCount, floorCount, 60,
                                 3600, 300, floorCount, budget, free, floorCount, floorCount, floorCount, 21600, free,
                                 free, floorCount, free, floorCount, floorCount, free, embeddingBudget, 3600);
}

TEST(PipelineConfigurationTest, InitialiserRaisesElevenCountsAndTheEmbeddingBudget) {
    const PipelineConfiguration c = built(-5, -1, -7);
    for (int64_t value : {c.intakeCapacity, c.contextCacheSize, c.maxBatchesPerTick, c.maxExtractionAttempts,
                          c.providerFailuresBeforePause, c.maxEvidenceRefsPerRecord, c.deadLetterCapacity,
                          c.summaryTouchThreshold, c.styleSampleThreshold, c.maxStyleSamples, c.embeddingBatchSize})
        EXPECT_EQ(value, 1);
    for (int64_t value : {c.minimumExtractableCharacters, c.focusedFieldMinimumCharacters, c.maxBatchCharacters,
                          c.maxKnownNodesInContext, c.maxSummariesPerTick, c.minimumMemoriesForSummary,
                          c.styleSampleMinimumWords, c.maxEmbeddingsPerTick})
        EXPECT_EQ(value, -7);
    EXPECT_EQ(c.embeddingTimeBudgetPerTick, 0.0);
    EXPECT_EQ(built(0, std::numeric_limits<double>::quiet_NaN(), 0).embeddingTimeBudgetPerTick, 0.0);
    EXPECT_EQ(built(0, 0.5, 0).embeddingTimeBudgetPerTick, 0.5);
    EXPECT_EQ(built(0, 0.5, 0).intakeCapacity, 1);

    // Set afterwards, a value is kept as given.
    PipelineConfiguration set = PipelineConfiguration::atLaunch();
    set.intakeCapacity = 0;
    EXPECT_EQ(set.intakeCapacity, 0);
}

TEST(PipelineConfigurationTest, LaunchValuesAndEquality) {
    const PipelineConfiguration launch = PipelineConfiguration::atLaunch();
    EXPECT_EQ(launch.intakeCapacity, 64);
    EXPECT_EQ(launch.maxEvidenceRefsPerRecord, 50);
    EXPECT_EQ(launch.budget, LLMCallBudget(40, 300));
    EXPECT_EQ(launch.embeddingTimeBudgetPerTick, 3.0);
    EXPECT_EQ(launch.retentionSweepInterval, 3600);
    PipelineConfiguration other = launch;
    other.budget.maxCallsPerDay = 299;
    EXPECT_NE(other, launch);
    EXPECT_NE(hashValue(other), hashValue(launch));
}

TEST(PipelineConfigurationTest, ModuleLabelsAndJournalPlace) {
    EXPECT_EQ(DaxelPipelineModule::systemProducer, "pipeline/v1");
    EXPECT_EQ(DaxelPipelineModule::extractorVersion, "extractor/v1");
    testing::TempFolder folder;
    const char* previous = std::getenv("CORVANELLE_DAXEL_DATA_DIR");
    const std::string saved = previous ? previous : "";
    ::setenv("CORVANELLE_DAXEL_DATA_DIR", folder.path().c_str(), 1);
    EXPECT_EQ(DaxelPipelineModule::defaultJournalURL(), folder.path() / "pipeline-journal.json");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "pipeline-journal.json"));
    if (previous)
        ::setenv("CORVANELLE_DAXEL_DATA_DIR", saved.c_str(), 1);
    else
        ::unsetenv("CORVANELLE_DAXEL_DATA_DIR");
}

}  // namespace
}  // namespace daxel
