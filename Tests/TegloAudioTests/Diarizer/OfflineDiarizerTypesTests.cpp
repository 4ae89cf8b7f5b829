#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"

namespace teglo {
namespace {

using Config = OfflineDiarizerConfig;
using Kind = OfflineDiarizationError::Kind;

TEST(OfflineDiarizerConfig, DefaultPassesAndHasTheWindowInSamples) {
    const auto config = Config::defaultConfig();
    EXPECT_NO_THROW(config.validate());
    EXPECT_EQ(config.samplesPerWindow(), 160000);
    EXPECT_EQ(config.samplesPerStep(), 32000);
    EXPECT_EQ(config.clustering.threshold, 0.6);
    EXPECT_EQ(config.embedding.batchSize, 32);
    EXPECT_TRUE(std::holds_alternative<Config::NoSkip>(config.embedding.skipStrategy));
    EXPECT_FALSE(config.zeroVoteReembed.enabled);
    EXPECT_FALSE(config.export_.embeddingsPath);
}

TEST(OfflineDiarizerConfig, ValidateReportsTheFirstBrokenRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::function<void(Config&)> change;
        Kind kind;
        std::string payload;  // empty: passes
    };
    const std::vector<Case> cases = {
        {[](Config& c) { c.clustering.threshold = 2; }, Kind::invalidConfiguration, ""},
        {[](Config& c) { c.clustering.threshold = 0; }, Kind::invalidConfiguration,
         "clustering.threshold must be within (0, 2], got 0.0"},
        {[](Config& c) { c.clustering.threshold = 2.5; }, Kind::invalidConfiguration,
         "clustering.threshold must be within (0, 2], got 2.5"},
        {[](Config& c) {
             c.clustering.threshold = 3;
             c.embedding.batchSize = 0;
         },
         Kind::invalidConfiguration, "clustering.threshold must be within (0, 2], got 3.0"},
        {[nan](Config& c) { c.clustering.warmStartFb = nan; }, Kind::invalidConfiguration,
         "clustering warm-start Fa/Fb must be positive (Fa=0.07, Fb=nan)"},
        {[](Config& c) { c.segmentation.windowDurationSeconds = -1; }, Kind::invalidConfiguration,
         "segmentation.windowDurationSeconds must be positive, got -1.0"},
        {[](Config& c) { c.segmentation.sampleRate = 0; }, Kind::invalidConfiguration, "sampleRate must be positive"},
        {[](Config& c) { c.segmentation.stepRatio = 1.5; }, Kind::invalidConfiguration,
         "segmentation.stepRatio must be within (0, 1], got 1.5"},
        {[](Config& c) { c.embedding.batchSize = 0; }, Kind::invalidBatchSize, "embeddingBatchSize must be > 0"},
        {[](Config& c) { c.embedding.batchSize = 33; }, Kind::invalidBatchSize,
         "embeddingBatchSize must be <= 32 to fit PLDA batch limits"},
        {[](Config& c) { c.vbx.maxIterations = 0; }, Kind::invalidConfiguration, "maxVBxIterations must be > 0, got 0"},
        {[](Config& c) { c.vbx.convergenceTolerance = 0; }, Kind::invalidConfiguration,
         "convergenceTolerance must be positive"},
        {[](Config& c) { c.embedding.minSegmentDurationSeconds = -0.5; }, Kind::invalidConfiguration,
         "embedding.minSegmentDuration must be >= 0"},
        {[](Config& c) { c.postProcessing.minGapDurationSeconds = -0.1; }, Kind::invalidConfiguration,
         "minGapDuration must be >= 0"},
        {[](Config& c) { c.zeroVoteReembed.minDurationSeconds = -1e-5; }, Kind::invalidConfiguration,
         "zeroVoteReembed.minDurationSeconds must be >= 0, got -1e-05"},
        {[](Config& c) { c.segmentation.minDurationOn = -1; }, Kind::invalidConfiguration,
         "segmentation.minDurationOn must be >= 0"},
        {[](Config& c) { c.segmentation.minDurationOff = -1; }, Kind::invalidConfiguration,
         "segmentation.minDurationOff must be >= 0"},
        {[](Config& c) {
             c.segmentation.speechOnsetThreshold = 1.5f;
             c.segmentation.speechOffsetThreshold = 2.0f;
         },
         Kind::invalidConfiguration, "speechOnsetThreshold must be within [0, 1], got 1.5"},
        {[](Config& c) {
             c.segmentation.speechOnsetThreshold = 0.5f;
             c.segmentation.speechOffsetThreshold = 0.6f;
         },
         Kind::invalidConfiguration, "speechOffsetThreshold must be within [0, speechOnsetThreshold], got 0.6"},
        {[](Config& c) { c.segmentation.speechOffsetThreshold = c.segmentation.speechOnsetThreshold; },
         Kind::invalidConfiguration, ""},
        // A window of more samples than a 64-bit integer holds has no length in samples.
        {[](Config& c) { c.segmentation.windowDurationSeconds = 1e300; }, Kind::invalidConfiguration,
         "segmentation window of 1.6e+304 samples exceeds the supported range"},
        {[](Config& c) { c.segmentation.windowDurationSeconds = std::numeric_limits<double>::infinity(); },
         Kind::invalidConfiguration, "segmentation window of inf samples exceeds the supported range"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        auto config = Config::defaultConfig();
        cases[i].change(config);
        if (cases[i].payload.empty()) {
            EXPECT_NO_THROW(config.validate()) << "case " << i;
            continue;
        }
        try {
            config.validate();
            ADD_FAILURE() << "case " << i << " passed";
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.kind(), cases[i].kind) << "case " << i;
            EXPECT_EQ(error.payload(), cases[i].payload) << "case " << i;
        }
    }
}

TEST(OfflineDiarizerConfig, StepIsAtLeastOneSample) {
    auto config = Config::defaultConfig();
    config.segmentation.stepRatio = 0.00001;  // 1.6 samples
    EXPECT_EQ(config.samplesPerStep(), 1);
    config.segmentation.stepRatio = 1e-9;
    EXPECT_EQ(config.samplesPerStep(), 1);
    config.segmentation.windowDurationSeconds = 0.0000625;  // one sample at 16 kHz
    config.segmentation.stepRatio = 0.5;
    EXPECT_EQ(config.samplesPerWindow(), 1);
    EXPECT_EQ(config.samplesPerStep(), 1);
}

TEST(OfflineDiarizerConfig, SpeakerCountsAndTheFlatForm) {
    auto config = Config::defaultConfig().withSpeakers(2, 5);
    config.clustering.constrainedAssignment = false;
    const auto exact = config.withSpeakers(3);
    EXPECT_EQ(exact.clustering.numSpeakers, 3);
    EXPECT_FALSE(exact.clustering.minSpeakers);
    EXPECT_FALSE(exact.clustering.maxSpeakers);
    EXPECT_FALSE(exact.clustering.constrainedAssignment);
    const auto range = exact.withSpeakers(2, std::nullopt);
    EXPECT_EQ(range.clustering.minSpeakers, 2);
    EXPECT_FALSE(range.clustering.maxSpeakers);
    EXPECT_FALSE(range.clustering.numSpeakers);

    const auto flat = Config::flat(0.7, 0.1, 0.9, 8.0, 8000, 0.5, 16, false, Config::MaskSimilarity{0.9f}, 0.5, 0.2,
                                   false, 0.6f, 0.4f, 0.1, 0.05, 10, 0.001, "/tmp/e.json");
    EXPECT_EQ(flat.clusteringThreshold(), 0.7);
    EXPECT_EQ(flat.Fa(), 0.1);
    EXPECT_EQ(flat.Fb(), 0.9);
    EXPECT_EQ(flat.windowDuration(), 8.0);
    EXPECT_EQ(flat.sampleRate(), 8000);
    EXPECT_EQ(flat.segmentationStepRatio(), 0.5);
    EXPECT_EQ(flat.embeddingBatchSize(), 16);
    EXPECT_FALSE(flat.embeddingExcludeOverlap());
    EXPECT_EQ(flat.embeddingSkipStrategy(), Config::EmbeddingSkipStrategy(Config::MaskSimilarity{0.9f}));
    EXPECT_EQ(flat.minSegmentDuration(), 0.5);
    EXPECT_EQ(flat.minGapDuration(), 0.2);
    EXPECT_FALSE(flat.exclusiveSegments());
    EXPECT_EQ(flat.speechOnsetThreshold(), 0.6f);
    EXPECT_EQ(flat.speechOffsetThreshold(), 0.4f);
    EXPECT_EQ(flat.segmentationMinDurationOn(), 0.1);
    EXPECT_EQ(flat.segmentationMinDurationOff(), 0.05);
    EXPECT_EQ(flat.maxVBxIterations(), 10);
    EXPECT_EQ(flat.convergenceTolerance(), 0.001);
    EXPECT_EQ(flat.embeddingExportPath(), "/tmp/e.json");
    EXPECT_TRUE(flat.clustering.constrainedAssignment);
    EXPECT_TRUE(flat.zeroVoteReembed.enabled);
    EXPECT_EQ(flat.zeroVoteReembed.minDurationSeconds, 0.4);
    EXPECT_FALSE(flat.clustering.numSpeakers || flat.clustering.minSpeakers || flat.clustering.maxSpeakers);
    EXPECT_FALSE(flat.exposeChunkEmbeddings);
    EXPECT_EQ(flat.samplesPerWindow(), 64000);
}

TEST(VBxOutput, ActiveAndAssignedClusterCounts) {
    VBxOutput output;
    output.pi = {0.5, 1e-7, 0.3};
    EXPECT_EQ(output.activeClusterCount(), 2);
    output.pi = {0.5, std::nan(""), 0.3, 2e-7};
    EXPECT_EQ(output.activeClusterCount(), 3);
    output.pi.clear();
    output.numClusters = 4;
    EXPECT_EQ(output.activeClusterCount(), 4);
    EXPECT_EQ(output.assignedClusterCount(), 4);
    output.gamma = {{0.5, 0.5}, {0.2, 0.8}};
    EXPECT_EQ(output.assignedClusterCount(), 2);
    output.gamma = {{0.5, 0.5}, {0.9, 0.1}, {std::nan(""), 0.2}};
    EXPECT_EQ(output.assignedClusterCount(), 2);
    output.gamma = {{}, {}};
    EXPECT_EQ(output.assignedClusterCount(), 4);
}

TEST(OfflineDiarizationError, Descriptions) {
    EXPECT_STREQ(OfflineDiarizationError::noSpeechDetected().what(), "No speech detected in audio");
    EXPECT_STREQ(OfflineDiarizationError::modelNotLoaded("FBank").what(), "Model not loaded: FBank");
    EXPECT_STREQ(OfflineDiarizationError::invalidConfiguration("x").what(), "Invalid configuration: x");
    EXPECT_STREQ(OfflineDiarizationError::invalidBatchSize("x").what(), "Invalid batch size: x");
    EXPECT_STREQ(OfflineDiarizationError::processingFailed("x").what(), "Processing failed: x");
    EXPECT_STREQ(OfflineDiarizationError::exportFailed("x").what(), "Failed to export data: x");
}

}  // namespace
}  // namespace teglo
