#pragma once
// The chunked diarizer's settings, its result records and the audio check result. The offline
// diarizer fills the same result records.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

struct DiarizerConfig {
    float clusteringThreshold = 0.7f;
    float minSpeechDuration = 1.0f;
    float minEmbeddingUpdateDuration = 2.0f;
    float minSilenceGap = 0.5f;
    int64_t numClusters = -1;
    float minActiveFramesCount = 10.0f;
    bool debugMode = false;
    float chunkDuration = 10.0f;
    float chunkOverlap = 0.0f;

    static DiarizerConfig defaultConfig() { return DiarizerConfig{}; }
    bool operator==(const DiarizerConfig&) const = default;
};

/// One stretch of speech attributed to one speaker; identified by a fresh random UUID.
class TimedSpeakerSegment {
public:
    TimedSpeakerSegment(std::string speakerId, std::vector<float> embedding, float startTimeSeconds,
                        float endTimeSeconds, float qualityScore);

    const std::string& id() const { return id_; }
    const std::string& speakerId() const { return speakerId_; }
    const std::vector<float>& embedding() const { return embedding_; }
    float startTimeSeconds() const { return startTimeSeconds_; }
    float endTimeSeconds() const { return endTimeSeconds_; }
    float qualityScore() const { return qualityScore_; }
    float durationSeconds() const { return endTimeSeconds_ - startTimeSeconds_; }

private:
    std::string id_;
    std::string speakerId_;
    std::vector<float> embedding_;
    float startTimeSeconds_;
    float endTimeSeconds_;
    float qualityScore_;
};

struct ChunkEmbedding {
    std::string speakerId;
    int64_t chunkIndex = 0;
    int64_t speakerIndex = 0;
    double startTimeSeconds = 0;
    double endTimeSeconds = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
    bool operator==(const ChunkEmbedding&) const = default;
};
DAXEL_CODABLE(ChunkEmbedding, speakerId, chunkIndex, speakerIndex, startTimeSeconds, endTimeSeconds, embedding256,
              rho128)

/// Seconds spent per stage. The constructor derives the two totals; a decoded value keeps the
/// totals it was stored with.
struct PipelineTimings {
    double modelCompilationSeconds = 0;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double speakerClusteringSeconds = 0;
    double postProcessingSeconds = 0;
    double totalInferenceSeconds = 0;
    double totalProcessingSeconds = 0;

    PipelineTimings() = default;
    PipelineTimings(double modelCompilation, double audioLoading, double segmentation, double embeddingExtraction,
                    double speakerClustering, double postProcessing);

    /// Each stage's share of the total in percent; empty when the total is not positive.
    std::map<std::string, double> stagePercentages() const;
    /// The stage that took longest; ties go to the earlier stage.
    std::string bottleneckStage() const;
    bool operator==(const PipelineTimings&) const = default;
};
DAXEL_CODABLE(PipelineTimings, modelCompilationSeconds, audioLoadingSeconds, segmentationSeconds,
              embeddingExtractionSeconds, speakerClusteringSeconds, postProcessingSeconds, totalInferenceSeconds,
              totalProcessingSeconds)

struct DiarizationResult {
    std::vector<TimedSpeakerSegment> segments;
    std::optional<std::map<std::string, std::vector<float>>> speakerDatabase;
    std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
    std::optional<PipelineTimings> timings;
};

struct ModelPaths {
    std::filesystem::path segmentationPath;
    std::filesystem::path embeddingPath;
};

struct AudioValidationResult {
    bool isValid = false;
    float durationSeconds = 0;
    std::vector<std::string> issues;
};

}  // namespace teglo
