#pragma once
// The streaming Sortformer diarizer. Audio in pieces of any size becomes log-mel frames as soon
// as each frame's window has arrived; every complete model window (left context, core, full
// right context) runs through the model with the speaker cache and FIFO of the streaming state,
// the state updater folds the result back, and the core frames' predictions go to the timeline
// as finalized, the right context's as tentative. It also diarizes whole recordings and enrols
// named speakers from short clips.
//
// One lock, handed over in arrival order, is held for the whole of every public operation,
// model inference included; the timeline's lock is taken inside it, then a speaker's. Long
// operations check their stop token before each window.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Diarizer/DiarizerTimeline/Diarizer.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerModels.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerStateUpdater.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class AudioMelSpectrogram;

class SortformerDiarizer final : public Diarizer {
public:
    explicit SortformerDiarizer(SortformerConfig config = SortformerConfig::defaultPreset(),
                                DiarizerTimelineConfig timelineConfig = DiarizerTimelineConfig::sortformerDefault);
    ~SortformerDiarizer() override;
    SortformerDiarizer(const SortformerDiarizer&) = delete;
    SortformerDiarizer& operator=(const SortformerDiarizer&) = delete;

    /// Compiles and loads the model package; a failure changes nothing.
    void initialize(const std::filesystem::path& mainModelPath, std::optional<MLComputeUnits> computeUnits = std::nullopt);
    /// Takes models loaded elsewhere (from the model hub, for instance).
    void initialize(SortformerModels models);

    const SortformerConfig& config() const noexcept { return config_; }
    SortformerStreamingState state() const;

    bool isAvailable() const override;
    int64_t numFramesProcessed() const override;
    std::optional<int64_t> targetSampleRate() const override { return config_.sampleRate; }
    std::optional<double> modelFrameHz() const override {
        return 1.0 / static_cast<double>(config_.frameDurationSeconds());
    }
    std::optional<int64_t> numSpeakers() const override { return config_.numSpeakers; }
    std::shared_ptr<DiarizerTimeline> timeline() const override;

    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt) override;
    std::optional<DiarizerTimelineUpdate> process(const std::stop_token& stop = {}) override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples, std::optional<double> sourceSampleRate,
                                                  const std::stop_token& stop = {}) override;
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback = {},
                                                      const std::stop_token& stop = {}) override;
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFileURL,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback = {},
                                                      const std::stop_token& stop = {}) override;
    void reset() override;
    void cleanup() override;
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> samples,
                                                   std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> name,
                                                   bool overwritingAssignedSpeakerName,
                                                   const std::stop_token& stop = {}) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession(const std::stop_token& stop = {}) override;

private:
    struct Window {
        std::vector<float> features;
        int64_t length = 0;
    };

    std::vector<float> normalizeSamples(std::span<const float> samples, std::optional<double> sourceSampleRate) const;
    void validateConfigMatch(const SortformerModels& models) const;
    void appendAudioLocked(std::span<const float> samples);
    void emitMelFramesLocked(int64_t frames);
    void padAndEmitRemainingMelLocked();
    std::optional<Window> getNextChunkFeaturesLocked();
    std::optional<DiarizerChunkResult> makeStreamingChunkLocked(const std::stop_token& stop);
    std::optional<DiarizerTimelineUpdate> processLocked(const std::stop_token& stop);
    void resetBuffersLocked(bool keepingSpeakers);
    void resetMelStreamLocked();
    std::shared_ptr<DiarizerTimeline> processCompleteLocked(std::span<const float> samples,
                                                            std::optional<bool> keepingEnrolledSpeakers,
                                                            bool finalizeOnCompletion,
                                                            const ProgressCallback& progressCallback,
                                                            const std::stop_token& stop);
    std::shared_ptr<DiarizerSpeaker> enrollLocked(std::span<const float> clip, const std::optional<std::string>& name,
                                                  bool overwritingAssignedSpeakerName, const std::string& who,
                                                  const std::stop_token& stop);

    mutable daxel::FifoMutex lock_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    SortformerStreamingState state_;
    int64_t numFramesProcessed_ = 0;
    int64_t realSamplesReceived_ = 0;
    bool finalized_ = false;
    SortformerConfig config_;
    AppLogger logger_;
    SortformerStateUpdater stateUpdater_;
    std::optional<SortformerModels> models_;
    std::unique_ptr<AudioMelSpectrogram> melSpectrogram_;
    std::vector<float> audioBuffer_;
    float lastAudioSample_ = 0;
    int64_t melFramesEmitted_ = 0;
    bool melInputExhausted_ = false;
    bool warnedDroppedAudio_ = false;
    std::vector<float> featureBuffer_;
    int64_t startFeat_ = 0;
    int64_t diarizerChunkIndex_ = 0;
};

}  // namespace teglo
