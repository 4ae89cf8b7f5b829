#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace teglo {

namespace {

std::string describeOfflineError(OfflineDiarizationError::Kind kind, const std::string& payload) {
    using K = OfflineDiarizationError::Kind;
    switch (kind) {
        case K::modelNotLoaded: return "Model not loaded: " + payload;
        case K::invalidConfiguration: return "Invalid configuration: " + payload;
        case K::invalidBatchSize: return "Invalid batch size: " + payload;
        case K::processingFailed: return "Processing failed: " + payload;
        case K::exportFailed: return "Failed to export data: " + payload;
        case K::noSpeechDetected: return "No speech detected in audio";
    }
    return {};
}

// The shortest text that reads back as the same value, always with a fraction or an exponent
// ("0.0", "2.5", "1e-05", "nan").
template <typename Real>
std::string shortestText(Real value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// Whether a product of the window settings truncates to a 64-bit integer.
bool fitsInt64(double value) {
    return std::isfinite(value) && value > -9223372036854775808.0 && value < 9223372036854775808.0;
}

}  // namespace

OfflineDiarizationError::OfflineDiarizationError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), description_(describeOfflineError(kind_, payload_)) {}

OfflineDiarizerConfig OfflineDiarizerConfig::flat(double clusteringThreshold, double Fa, double Fb,
                                                  double windowDuration, int64_t sampleRate,
                                                  double segmentationStepRatio, int64_t embeddingBatchSize,
                                                  bool embeddingExcludeOverlap,
                                                  EmbeddingSkipStrategy embeddingSkipStrategy,
                                                  double minSegmentDuration, double minGapDuration,
                                                  bool exclusiveSegments, float speechOnsetThreshold,
                                                  float speechOffsetThreshold, double segmentationMinDurationOn,
                                                  double segmentationMinDurationOff, int64_t maxVBxIterations,
                                                  double convergenceTolerance,
                                                  std::optional<std::string> embeddingExportPath) {
    OfflineDiarizerConfig config;
    config.clustering = {clusteringThreshold, Fa, Fb, std::nullopt, std::nullopt, std::nullopt, true};
    config.segmentation = {windowDuration,          sampleRate, segmentationMinDurationOn, segmentationMinDurationOff,
                           segmentationStepRatio,   speechOnsetThreshold, speechOffsetThreshold};
    config.embedding = {embeddingBatchSize, embeddingExcludeOverlap, minSegmentDuration, embeddingSkipStrategy};
    config.vbx = {maxVBxIterations, convergenceTolerance};
    config.postProcessing = {minGapDuration, exclusiveSegments};
    config.zeroVoteReembed = {true, 0.4};
    config.export_ = {std::move(embeddingExportPath)};
    config.exposeChunkEmbeddings = false;
    return config;
}

void OfflineDiarizerConfig::validate() const {
    using E = OfflineDiarizationError;
    // Every comparison is ordered, so a NaN fails the rule that tests it.
    if (!(clustering.threshold > 0 && clustering.threshold <= 2))
        throw E::invalidConfiguration("clustering.threshold must be within (0, 2], got " + shortestText(clustering.threshold));
    if (!(clustering.warmStartFa > 0 && clustering.warmStartFb > 0))
        throw E::invalidConfiguration("clustering warm-start Fa/Fb must be positive (Fa=" +
                                      shortestText(clustering.warmStartFa) + ", Fb=" +
                                      shortestText(clustering.warmStartFb) + ")");
    if (!(segmentation.windowDurationSeconds > 0))
        throw E::invalidConfiguration("segmentation.windowDurationSeconds must be positive, got " +
                                      shortestText(segmentation.windowDurationSeconds));
    if (!(segmentation.sampleRate >= 1)) throw E::invalidConfiguration("sampleRate must be positive");
    if (!(segmentation.stepRatio > 0 && segmentation.stepRatio <= 1))
        throw E::invalidConfiguration("segmentation.stepRatio must be within (0, 1], got " +
                                      shortestText(segmentation.stepRatio));
    if (!(embedding.batchSize >= 1)) throw E::invalidBatchSize("embeddingBatchSize must be > 0");
    if (!(embedding.batchSize <= 32)) throw E::invalidBatchSize("embeddingBatchSize must be <= 32 to fit PLDA batch limits");
    if (!(vbx.maxIterations >= 1))
        throw E::invalidConfiguration("maxVBxIterations must be > 0, got " + std::to_string(vbx.maxIterations));
    if (!(vbx.convergenceTolerance > 0)) throw E::invalidConfiguration("convergenceTolerance must be positive");
    if (!(embedding.minSegmentDurationSeconds >= 0))
        throw E::invalidConfiguration("embedding.minSegmentDuration must be >= 0");
    if (!(postProcessing.minGapDurationSeconds >= 0)) throw E::invalidConfiguration("minGapDuration must be >= 0");
    if (!(zeroVoteReembed.minDurationSeconds >= 0))
        throw E::invalidConfiguration("zeroVoteReembed.minDurationSeconds must be >= 0, got " +
                                      shortestText(zeroVoteReembed.minDurationSeconds));
    if (!(segmentation.minDurationOn >= 0)) throw E::invalidConfiguration("segmentation.minDurationOn must be >= 0");
    if (!(segmentation.minDurationOff >= 0)) throw E::invalidConfiguration("segmentation.minDurationOff must be >= 0");
    if (!(segmentation.speechOnsetThreshold >= 0 && segmentation.speechOnsetThreshold <= 1))
        throw E::invalidConfiguration("speechOnsetThreshold must be within [0, 1], got " +
                                      shortestText(segmentation.speechOnsetThreshold));
    if (!(segmentation.speechOffsetThreshold >= 0 &&
          segmentation.speechOffsetThreshold <= segmentation.speechOnsetThreshold))
        throw E::invalidConfiguration("speechOffsetThreshold must be within [0, speechOnsetThreshold], got " +
                                      shortestText(segmentation.speechOffsetThreshold));
    // A window whose sample count is no 64-bit integer has no defined length in samples.
    const double window = segmentation.windowDurationSeconds * static_cast<double>(segmentation.sampleRate);
    if (!fitsInt64(window))
        throw E::invalidConfiguration("segmentation window of " + shortestText(window) +
                                      " samples exceeds the supported range");
}

int64_t OfflineDiarizerConfig::samplesPerWindow() const {
    const double window = segmentation.windowDurationSeconds * static_cast<double>(segmentation.sampleRate);
    return fitsInt64(window) ? static_cast<int64_t>(window) : 0;
}

int64_t OfflineDiarizerConfig::samplesPerStep() const {
    const double step = segmentation.stepRatio * static_cast<double>(samplesPerWindow());
    const int64_t samples = fitsInt64(step) ? static_cast<int64_t>(step) : 0;
    return samples < 1 ? 1 : samples;
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(std::optional<int64_t> min, std::optional<int64_t> max) const {
    auto copy = *this;
    copy.clustering.minSpeakers = min;
    copy.clustering.maxSpeakers = max;
    copy.clustering.numSpeakers.reset();
    return copy;
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(int64_t exactly) const {
    auto copy = *this;
    copy.clustering.numSpeakers = exactly;
    copy.clustering.minSpeakers.reset();
    copy.clustering.maxSpeakers.reset();
    return copy;
}

int64_t firstArgMax(const std::vector<double>& row) {
    int64_t best = 0;
    double bestValue = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < row.size(); ++i) {
        if (row[i] > bestValue) {
            bestValue = row[i];
            best = static_cast<int64_t>(i);
        }
    }
    return best;
}

int64_t VBxOutput::activeClusterCount() const {
    if (pi.empty()) return numClusters;
    int64_t active = 0;
    for (double weight : pi)
        if (weight > activeClusterEpsilon) ++active;
    return active;
}

int64_t VBxOutput::assignedClusterCount() const {
    if (gamma.empty()) return activeClusterCount();
    std::set<int64_t> assigned;
    for (const auto& row : gamma)
        if (!row.empty()) assigned.insert(firstArgMax(row));
    return assigned.empty() ? activeClusterCount() : static_cast<int64_t>(assigned.size());
}

}  // namespace teglo
