#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/Diarizer/DiarizerError.hpp"
#include "TegloAudio/Diarizer/DiarizerTypes.hpp"

namespace teglo {
namespace {

TEST(DiarizerTypes, ErrorDescriptions) {
    using K = DiarizerError::Kind;
    const std::pair<K, const char*> rows[] = {
        {K::notInitialized, "Diarization system not initialized. Call initialize() first."},
        {K::modelDownloadFailed, "Failed to download required models."},
        {K::modelCompilationFailed, "Failed to compile CoreML models."},
        {K::embeddingExtractionFailed, "Failed to extract speaker embedding from audio."},
        {K::invalidAudioData, "Invalid audio data provided."},
        {K::memoryAllocationFailed, "Failed to allocate ANE-aligned memory."},
        {K::invalidArrayBounds, "Array bounds exceeded for zero-copy view."},
    };
    for (const auto& [kind, text] : rows) EXPECT_STREQ(DiarizerError(kind).what(), text);
    EXPECT_STREQ(DiarizerError::processingFailed("x").what(), "Processing failed: x");
    EXPECT_STREQ(DiarizerError::processingFailed("").what(), "Processing failed: ");
}

TEST(DiarizerTypes, ConfigDefaults) {
    const DiarizerConfig config;
    EXPECT_EQ(config, DiarizerConfig::defaultConfig());
    EXPECT_FLOAT_EQ(config.clusteringThreshold, 0.7f);
    EXPECT_FLOAT_EQ(config.minSpeechDuration, 1.0f);
    EXPECT_FLOAT_EQ(config.minEmbeddingUpdateDuration, 2.0f);
    EXPECT_FLOAT_EQ(config.minSilenceGap, 0.5f);
    EXPECT_EQ(config.numClusters, -1);
    EXPECT_FLOAT_EQ(config.minActiveFramesCount, 10.0f);
    EXPECT_FALSE(config.debugMode);
    EXPECT_FLOAT_EQ(config.chunkDuration, 10.0f);
    EXPECT_FLOAT_EQ(config.chunkOverlap, 0.0f);
}

TEST(DiarizerTypes, SegmentsHaveFreshIdsAndUnclampedDuration) {
    const TimedSpeakerSegment a("1", {}, 1.5f, 1.0f, 1.0f);
    const TimedSpeakerSegment b("1", {}, 1.5f, 1.0f, 1.0f);
    EXPECT_NE(a.id(), b.id());
    EXPECT_FLOAT_EQ(a.durationSeconds(), -0.5f);
}

TEST(DiarizerTypes, TimingsTotalsPercentagesAndBottleneck) {
    const PipelineTimings zero(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(zero.totalProcessingSeconds, 0);
    EXPECT_TRUE(zero.stagePercentages().empty());
    EXPECT_EQ(zero.bottleneckStage(), "Model Compilation");

    const PipelineTimings t(1, 0, 2, 3, 0, 4);
    EXPECT_DOUBLE_EQ(t.totalInferenceSeconds, 5);
    EXPECT_DOUBLE_EQ(t.totalProcessingSeconds, 10);
    const auto p = t.stagePercentages();
    ASSERT_EQ(p.size(), 6u);
    EXPECT_DOUBLE_EQ(p.at("Model Compilation"), 10);
    EXPECT_DOUBLE_EQ(p.at("Audio Loading"), 0);
    EXPECT_DOUBLE_EQ(p.at("Segmentation"), 20);
    EXPECT_DOUBLE_EQ(p.at("Embedding Extraction"), 30);
    EXPECT_DOUBLE_EQ(p.at("Speaker Clustering"), 0);
    EXPECT_DOUBLE_EQ(p.at("Post Processing"), 40);
    EXPECT_EQ(t.bottleneckStage(), "Post Processing");
    EXPECT_EQ(PipelineTimings(2, 0, 2, 0, 0, 0).bottleneckStage(), "Model Compilation");

    PipelineTimings nan(0, 0, 0, 0, 0, 0);
    nan.totalProcessingSeconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(nan.stagePercentages().empty());
}

TEST(DiarizerTypes, TimingsDecodeKeepsStoredTotalsAndNeedsEveryKey) {
    const std::string text =
        R"({"modelCompilationSeconds":1,"audioLoadingSeconds":0,"segmentationSeconds":2,"embeddingExtractionSeconds":3,)"
        R"("speakerClusteringSeconds":0,"postProcessingSeconds":4,"totalInferenceSeconds":99,"totalProcessingSeconds":7})";
    const auto decoded = daxel::decodeFromString<PipelineTimings>(text);
    EXPECT_EQ(decoded.totalInferenceSeconds, 99);
    EXPECT_EQ(decoded.totalProcessingSeconds, 7);
    EXPECT_EQ(daxel::decodeFromString<PipelineTimings>(daxel::encodeToString(decoded)), decoded);
    EXPECT_THROW(daxel::decodeFromString<PipelineTimings>(R"({"modelCompilationSeconds":1})"), daxel::CodingError);
}

TEST(DiarizerTypes, ChunkEmbeddingRoundTripsUnderItsFieldNames) {
    const ChunkEmbedding e{"2", 3, 1, 30.0, 40.0, {0.5f, -1.0f}, {0.25}};
    const auto json = daxel::encodeToJSON(e);
    const auto* object = json.objectValue();
    ASSERT_NE(object, nullptr);
    for (const char* key : {"speakerId", "chunkIndex", "speakerIndex", "startTimeSeconds", "endTimeSeconds",
                            "embedding256", "rho128"})
        EXPECT_TRUE(object->find(key) != object->end()) << key;
    EXPECT_EQ(daxel::decodeFromJSON<ChunkEmbedding>(json), e);
}

}  // namespace
}  // namespace teglo
