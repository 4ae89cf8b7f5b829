#pragma once
// Who spoke when: audio cut into fixed chunks, each segmented into three local speaker slots,
// each slot embedded and matched against a speaker database that lives across chunks and calls,
// so segments of one recording or one stream of buffers carry stable speaker identifiers.

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "TegloAudio/Diarizer/DiarizerModels.hpp"
#include "TegloAudio/Diarizer/DiarizerTypes.hpp"
#include "TegloAudio/Diarizer/EmbeddingExtractor.hpp"
#include "TegloAudio/Diarizer/SegmentationProcessor.hpp"
#include "TegloAudio/Diarizer/SpeakerManager.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

/// Not for use from two threads at once; every operation runs on the calling thread.
class DiarizerManager {
public:
    /// Frame grid of the segmentation network's output.
    static constexpr double kFrameStepSeconds = 0.016875;
    static constexpr double kFrameWindowSeconds = 0.0619375;
    static constexpr int64_t kSegmentationSamples = 160000;

    using ProgressHandler = std::function<void(double)>;

    explicit DiarizerManager(DiarizerConfig config = DiarizerConfig::defaultConfig(),
                             const daxel::WallClock& clock = systemSpeakerClock());

    /// Takes the loaded models and makes the embedding extractor; the speaker database is kept.
    void initialize(DiarizerModels models);
    /// Drops the models; the extractor and the speaker database stay.
    void cleanup();
    bool isAvailable() const { return models_.has_value(); }
    std::shared_ptr<MLModel> segmentationModel() const;

    bool validateEmbedding(std::span<const float> embedding) const { return audioValidation_.validateEmbedding(embedding); }
    AudioValidationResult validateAudio(std::span<const float> samples) const { return audioValidation_.validateAudio(samples); }
    /// Seeds the database; speakers whose identifier is already known are not replaced.
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers);

    /// One 256-value embedding of the whole clip. Throws DiarizerError.
    std::vector<float> extractSpeakerEmbedding(std::span<const float> audio);

    /// Diarizes the buffer chunk by chunk; times are offset by `atTime` seconds. Throws
    /// DiarizerError (notInitialized; processingFailed for a chunk step below one sample) and
    /// the models' errors.
    DiarizationResult performCompleteDiarization(std::span<const float> samples, int64_t sampleRate = 16000,
                                                 double atTime = 0, const ProgressHandler& progressHandler = {});

    const DiarizerConfig& config() const { return config_; }
    const SegmentationProcessor& segmentationProcessor() const { return segmentationProcessor_; }

    std::optional<EmbeddingExtractor> embeddingExtractor;
    SpeakerManager speakerManager;

private:
    struct ChunkTimings {
        double segmentation = 0;
        double embedding = 0;
        double assignment = 0;
    };
    struct ChunkResult {
        std::vector<TimedSpeakerSegment> segments;
        ChunkTimings timings;
    };
    struct SlidingWindow {
        double start;
        double duration;
        double step;
        double time(size_t frame) const { return start + static_cast<double>(frame) * step; }
    };

    ChunkResult processChunkWithSpeakerTracking(std::span<const float> chunk, double chunkOffset,
                                                const DiarizerModels& models, int64_t sampleRate, int64_t chunkSize,
                                                std::vector<float>& chunkBuffer);
    static std::vector<float> calculateSpeakerActivities(const SlotActivity& segments);
    std::vector<TimedSpeakerSegment> createTimedSegments(const SlotActivity& binarizedSegments,
                                                         const SlidingWindow& slidingWindow,
                                                         const std::vector<std::vector<float>>& embeddings,
                                                         const std::vector<std::string>& speakerIds,
                                                         const std::vector<float>& speakerActivities) const;

    AppLogger logger_{"Diarizer"};
    DiarizerConfig config_;
    std::optional<DiarizerModels> models_;
    SegmentationProcessor segmentationProcessor_;
    AudioValidation audioValidation_;
    ANEMemoryOptimizer memoryOptimizer_;
};

}  // namespace teglo
