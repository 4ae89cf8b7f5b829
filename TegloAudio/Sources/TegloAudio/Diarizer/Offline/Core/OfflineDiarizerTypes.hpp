#pragma once
// The whole-file diarizer's settings, the records its stages hand on, and its error.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace teglo {

class OfflineDiarizationError : public std::exception {
public:
    enum class Kind { modelNotLoaded, invalidConfiguration, invalidBatchSize, processingFailed, exportFailed, noSpeechDetected };

    static OfflineDiarizationError modelNotLoaded(std::string what) { return {Kind::modelNotLoaded, std::move(what)}; }
    static OfflineDiarizationError invalidConfiguration(std::string what) {
        return {Kind::invalidConfiguration, std::move(what)};
    }
    static OfflineDiarizationError invalidBatchSize(std::string what) { return {Kind::invalidBatchSize, std::move(what)}; }
    static OfflineDiarizationError processingFailed(std::string what) { return {Kind::processingFailed, std::move(what)}; }
    static OfflineDiarizationError exportFailed(std::string what) { return {Kind::exportFailed, std::move(what)}; }
    static OfflineDiarizationError noSpeechDetected() { return {Kind::noSpeechDetected, {}}; }

    OfflineDiarizationError(Kind kind, std::string payload);

    Kind kind() const { return kind_; }
    /// The text the case carries; empty for `noSpeechDetected`.
    const std::string& payload() const { return payload_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    std::string payload_;
    std::string description_;
};

struct OfflineDiarizerConfig {
    struct Segmentation {
        double windowDurationSeconds = 10.0;
        int64_t sampleRate = 16000;
        double minDurationOn = 0.0;
        double minDurationOff = 0.0;
        double stepRatio = 0.2;
        float speechOnsetThreshold = 0.5f;
        float speechOffsetThreshold = 0.5f;
        static Segmentation community() { return {}; }
        bool operator==(const Segmentation&) const = default;
    };

    /// Whether a speaker slot whose mask repeats an earlier one may reuse its embedding.
    struct MaskSimilarity {
        float threshold = 0;
        bool operator==(const MaskSimilarity&) const = default;
    };
    struct NoSkip {
        bool operator==(const NoSkip&) const = default;
    };
    using EmbeddingSkipStrategy = std::variant<MaskSimilarity, NoSkip>;

    struct Embedding {
        int64_t batchSize = 32;
        bool excludeOverlap = true;
        double minSegmentDurationSeconds = 1.0;
        EmbeddingSkipStrategy skipStrategy = NoSkip{};
        static Embedding community() { return {}; }
        bool operator==(const Embedding&) const = default;
    };

    struct Clustering {
        double threshold = 0.6;
        double warmStartFa = 0.07;
        double warmStartFb = 0.8;
        std::optional<int64_t> minSpeakers;
        std::optional<int64_t> maxSpeakers;
        std::optional<int64_t> numSpeakers;
        bool constrainedAssignment = true;
        static Clustering community() { return {}; }
        bool operator==(const Clustering&) const = default;
    };

    struct VBx {
        int64_t maxIterations = 20;
        double convergenceTolerance = 0.0001;
        static VBx community() { return {}; }
        bool operator==(const VBx&) const = default;
    };

    struct PostProcessing {
        double minGapDurationSeconds = 0.1;
        bool exclusiveSegments = true;
        static PostProcessing community() { return {}; }
        bool operator==(const PostProcessing&) const = default;
    };

    struct ZeroVoteReembed {
        bool enabled = false;
        double minDurationSeconds = 0.4;
        static ZeroVoteReembed disabled() { return {}; }
        bool operator==(const ZeroVoteReembed&) const = default;
    };

    struct Export {
        std::optional<std::string> embeddingsPath;
        static Export none() { return {}; }
        bool operator==(const Export&) const = default;
    };

    Segmentation segmentation;
    Embedding embedding;
    Clustering clustering;
    VBx vbx;
    PostProcessing postProcessing;
    ZeroVoteReembed zeroVoteReembed;
    Export export_;
    bool exposeChunkEmbeddings = false;

    /// Every group at its community values, no re-embedding, no export.
    static OfflineDiarizerConfig defaultConfig() { return {}; }

    /// The flat form: every argument goes to its group field (see the accessors below); the
    /// speaker counts are absent, constrained assignment is on, re-embedding is enabled with a
    /// 0.4 s minimum.
    static OfflineDiarizerConfig flat(double clusteringThreshold, double Fa, double Fb, double windowDuration,
                                      int64_t sampleRate, double segmentationStepRatio, int64_t embeddingBatchSize,
                                      bool embeddingExcludeOverlap, EmbeddingSkipStrategy embeddingSkipStrategy,
                                      double minSegmentDuration, double minGapDuration, bool exclusiveSegments,
                                      float speechOnsetThreshold, float speechOffsetThreshold,
                                      double segmentationMinDurationOn, double segmentationMinDurationOff,
                                      int64_t maxVBxIterations, double convergenceTolerance,
                                      std::optional<std::string> embeddingExportPath);

    // Flat accessors, each reading and writing one group field.
    double clusteringThreshold() const { return clustering.threshold; }
    void setClusteringThreshold(double v) { clustering.threshold = v; }
    double Fa() const { return clustering.warmStartFa; }
    void setFa(double v) { clustering.warmStartFa = v; }
    double Fb() const { return clustering.warmStartFb; }
    void setFb(double v) { clustering.warmStartFb = v; }
    double windowDuration() const { return segmentation.windowDurationSeconds; }
    void setWindowDuration(double v) { segmentation.windowDurationSeconds = v; }
    int64_t sampleRate() const { return segmentation.sampleRate; }
    void setSampleRate(int64_t v) { segmentation.sampleRate = v; }
    double segmentationStepRatio() const { return segmentation.stepRatio; }
    void setSegmentationStepRatio(double v) { segmentation.stepRatio = v; }
    float speechOnsetThreshold() const { return segmentation.speechOnsetThreshold; }
    void setSpeechOnsetThreshold(float v) { segmentation.speechOnsetThreshold = v; }
    float speechOffsetThreshold() const { return segmentation.speechOffsetThreshold; }
    void setSpeechOffsetThreshold(float v) { segmentation.speechOffsetThreshold = v; }
    double segmentationMinDurationOn() const { return segmentation.minDurationOn; }
    void setSegmentationMinDurationOn(double v) { segmentation.minDurationOn = v; }
    double segmentationMinDurationOff() const { return segmentation.minDurationOff; }
    void setSegmentationMinDurationOff(double v) { segmentation.minDurationOff = v; }
    int64_t embeddingBatchSize() const { return embedding.batchSize; }
    void setEmbeddingBatchSize(int64_t v) { embedding.batchSize = v; }
    bool embeddingExcludeOverlap() const { return embedding.excludeOverlap; }
    void setEmbeddingExcludeOverlap(bool v) { embedding.excludeOverlap = v; }
    const EmbeddingSkipStrategy& embeddingSkipStrategy() const { return embedding.skipStrategy; }
    void setEmbeddingSkipStrategy(EmbeddingSkipStrategy v) { embedding.skipStrategy = v; }
    double minSegmentDuration() const { return embedding.minSegmentDurationSeconds; }
    void setMinSegmentDuration(double v) { embedding.minSegmentDurationSeconds = v; }
    int64_t maxVBxIterations() const { return vbx.maxIterations; }
    void setMaxVBxIterations(int64_t v) { vbx.maxIterations = v; }
    double convergenceTolerance() const { return vbx.convergenceTolerance; }
    void setConvergenceTolerance(double v) { vbx.convergenceTolerance = v; }
    double minGapDuration() const { return postProcessing.minGapDurationSeconds; }
    void setMinGapDuration(double v) { postProcessing.minGapDurationSeconds = v; }
    bool exclusiveSegments() const { return postProcessing.exclusiveSegments; }
    void setExclusiveSegments(bool v) { postProcessing.exclusiveSegments = v; }
    const std::optional<std::string>& embeddingExportPath() const { return export_.embeddingsPath; }
    void setEmbeddingExportPath(std::optional<std::string> v) { export_.embeddingsPath = std::move(v); }

    /// Throws OfflineDiarizationError (invalidConfiguration or invalidBatchSize) for the first
    /// rule that fails; also rejects a window whose sample count is not a finite 64-bit integer.
    void validate() const;
    /// Window length in samples: duration × rate, truncated.
    int64_t samplesPerWindow() const;
    /// Hop in samples: stepRatio × samplesPerWindow, truncated, at least 1.
    int64_t samplesPerStep() const;

    /// A copy with the speaker range set and no exact count.
    OfflineDiarizerConfig withSpeakers(std::optional<int64_t> min, std::optional<int64_t> max) const;
    /// A copy with the exact count set and no range.
    OfflineDiarizerConfig withSpeakers(int64_t exactly) const;

    bool operator==(const OfflineDiarizerConfig&) const = default;
};

/// The whole recording's segmentation: per window, per frame, class log-probabilities and the
/// activity of each local speaker slot.
struct SegmentationOutput {
    std::vector<std::vector<std::vector<float>>> logProbs;
    std::vector<std::vector<std::vector<float>>> speakerWeights;
    int64_t numChunks = 0;
    int64_t numFrames = 0;
    int64_t numSpeakers = 0;
    std::vector<double> chunkOffsets;
    double frameDuration = 0;
    bool operator==(const SegmentationOutput&) const = default;
};

/// One window of the segmentation, handed on while segmentation still runs.
struct SegmentationChunk {
    int64_t chunkIndex = 0;
    double chunkOffsetSeconds = 0;
    double frameDuration = 0;
    std::vector<std::vector<float>> logProbs;
    std::vector<std::vector<float>> speakerWeights;
    bool operator==(const SegmentationChunk&) const = default;
};

/// One local speaker of one window with its embedding and PLDA features.
struct TimedEmbedding {
    int64_t chunkIndex = 0;
    int64_t speakerIndex = 0;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    std::vector<float> frameWeights;
    double startTime = 0;
    double endTime = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
    bool operator==(const TimedEmbedding&) const = default;
};

/// What variational-Bayes clustering (and the speaker-count constraints after it) gives.
struct VBxOutput {
    /// A cluster whose weight is not above this counts as inactive.
    static constexpr double activeClusterEpsilon = 1e-7;

    std::vector<std::vector<double>> gamma;
    std::vector<double> pi;
    std::vector<std::vector<int64_t>> hardClusters;
    std::vector<std::vector<double>> centroids;
    int64_t numClusters = 0;
    std::vector<double> elbos;
    bool wasAdjusted = false;
    std::optional<int64_t> originalClusterCount;

    /// Entries of pi above the epsilon; numClusters when pi is empty.
    int64_t activeClusterCount() const;
    /// Distinct arg-max columns over the non-empty gamma rows; the active count when there are none.
    int64_t assignedClusterCount() const;
    bool operator==(const VBxOutput&) const = default;
};

/// The index of the largest value, scanning upwards and replacing only on a strictly greater
/// one: ties go to the lower index and NaN never wins; 0 for an empty row.
int64_t firstArgMax(const std::vector<double>& row);

}  // namespace teglo
