#pragma once
// Diarizes a whole recording at once with the offline Sortformer model. The recording's log-mel
// frames are cut into windows of 3072 frames that overlap by the configuration's output frames;
// each window runs through the model on its own, its four slots are matched to the slots already
// written over the overlap (SortformerSpeakerStitcher), and the stitched probabilities of every
// frame become one finished DiarizerTimeline, which the caller owns.
//
// One lock guards the models and is held for the whole of processComplete, so calls on one
// diarizer run one at a time and share the front end and the model's input arrays safely;
// loading runs without it and takes it only to store the models.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimeline.hpp"
#include "TegloAudio/Diarizer/Sortformer/Offline/OfflineSortformerConfig.hpp"
#include "TegloAudio/Diarizer/Sortformer/Offline/OfflineSortformerModels.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class AudioMelSpectrogram;

class OfflineSortformerDiarizer {
public:
    /// Without a timeline configuration: the model's four slots of 0.08 s, thresholds 0.5, no
    /// padding or minimum durations, every frame kept, sigmoids, segments stored.
    explicit OfflineSortformerDiarizer(OfflineSortformerConfig config = OfflineSortformerConfig::offlineV2_1,
                                       std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    ~OfflineSortformerDiarizer();
    OfflineSortformerDiarizer(const OfflineSortformerDiarizer&) = delete;
    OfflineSortformerDiarizer& operator=(const OfflineSortformerDiarizer&) = delete;

    bool isAvailable() const;
    const OfflineSortformerConfig& config() const noexcept { return config_; }
    const DiarizerTimelineConfig& timelineConfig() const noexcept { return timelineConfig_; }

    /// Loads the model at `modelPath`, replacing any loaded before; a failure changes nothing.
    void initialize(const std::filesystem::path& modelPath, MLComputeUnits computeUnits);
    /// Loads the model from the model hub's default cache, downloading what is missing.
    void initializeFromHuggingFace(MLComputeUnits computeUnits, const DownloadProgressHandler& progressHandler = {});
    void initialize(OfflineSortformerModels models);

    /// Diarizes one recording (resampled to 16 kHz unless `sourceSampleRate` is absent or 16000)
    /// into a new finished timeline; empty audio gives an empty one without running the model.
    /// Throws SortformerError (notInitialized, inferenceFailed), the converter's, the runtime's
    /// and the timeline's errors; a failure leaves the diarizer as it was.
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate = std::nullopt);
    /// The same for an audio file, read and converted to 16 kHz mono first.
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFileURL);

private:
    std::shared_ptr<DiarizerTimeline> processCompleteLocked(std::span<const float> samples);

    AppLogger logger_;
    const OfflineSortformerConfig config_;
    const DiarizerTimelineConfig timelineConfig_;
    std::unique_ptr<AudioMelSpectrogram> melSpectrogram_;
    mutable std::mutex lock_;
    std::optional<OfflineSortformerModels> models_;
};

}  // namespace teglo
