#pragma once
// The streaming diarizer over the LS-EEND model: audio in pieces or whole recordings goes
// through the stream's feature provider (its `session`), every model chunk runs with the
// stream's recurrent state, and every output row goes to the timeline as finalized (this
// diarizer never has tentative frames). The first `convDelay` output frames after each start
// are warm-up and dropped. A named speaker is enrolled by running a clip through the live
// model state and naming the slot it lands in.
//
// No lock of its own: one caller at a time. The model may serve several diarizers at once.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "TegloAudio/Diarizer/DiarizerTimeline/Diarizer.hpp"
#include "TegloAudio/Diarizer/LS-EEND/LSEENDFeatureProvider.hpp"
#include "TegloAudio/Diarizer/LS-EEND/LSEENDModel.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class LSEENDDiarizer final : public Diarizer {
public:
    /// No model yet; without a configuration one slot of 0.1 s with the default settings.
    explicit LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    /// Ready at once.
    LSEENDDiarizer(std::shared_ptr<LSEENDModel> model, std::optional<DiarizerTimelineConfig> timelineConfig);
    /// Fetches the variant's model into the default models folder (CPU only), then ready.
    static std::unique_ptr<LSEENDDiarizer> load(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                                                std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);

    /// Sets the model up with a new session and timeline; a failure changes nothing.
    void initialize(std::shared_ptr<LSEENDModel> model);
    void initialize(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                    std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                    MLComputeUnits computeUnits = MLComputeUnits::all, const DownloadProgressHandler& progressHandler = {});

    const std::shared_ptr<LSEENDModel>& model() const noexcept { return model_; }
    LSEENDFeatureProvider* session() const noexcept { return session_.get(); }
    const DiarizerTimelineConfig& timelineConfig() const noexcept { return timelineConfig_; }
    int64_t framesFedToModel() const noexcept { return framesFedToModel_; }
    bool finalized() const noexcept { return finalized_; }
    void setTimeline(std::shared_ptr<DiarizerTimeline> timeline) { timeline_ = std::move(timeline); }

    bool isAvailable() const override { return isAvailable_; }
    int64_t numFramesProcessed() const override { return timeline_->numFinalizedFrames(); }
    std::optional<int64_t> targetSampleRate() const override { return targetSampleRate_; }
    std::optional<double> modelFrameHz() const override { return modelFrameHz_; }
    std::optional<int64_t> numSpeakers() const override { return numSpeakers_; }
    std::shared_ptr<DiarizerTimeline> timeline() const override { return timeline_; }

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
    DiarizerTimelineConfig adaptedConfig(const LSEENDMetadata& metadata) const;
    void adopt(std::shared_ptr<LSEENDModel> model, std::unique_ptr<LSEENDFeatureProvider> session);
    /// Runs every ready chunk; with `recordFrames` the warm-up follows `framesFedToModel`.
    std::optional<DiarizerTimelineUpdate> flush(bool recordFrames, const ProgressCallback& progressCallback,
                                                const std::stop_token& stop);
    void flush(bool recordFrames, bool finalizeOnCompletion, const ProgressCallback& progressCallback,
               const std::stop_token& stop);
    /// The start of processComplete: a fresh stream, speakers kept as asked.
    void restartForComplete(std::optional<bool> keepingEnrolledSpeakers);
    std::shared_ptr<DiarizerSpeaker> enrollLocked(std::span<const float> samples, std::optional<double> sourceSampleRate,
                                                  const std::optional<std::string>& name,
                                                  bool overwritingAssignedSpeakerName, const std::stop_token& stop);

    std::shared_ptr<LSEENDModel> model_;
    std::unique_ptr<LSEENDFeatureProvider> session_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    bool isAvailable_ = false;
    std::optional<int64_t> targetSampleRate_;
    std::optional<double> modelFrameHz_;
    std::optional<int64_t> numSpeakers_;
    int64_t framesFedToModel_ = 0;
    DiarizerTimelineConfig timelineConfig_;
    bool finalized_ = false;
    AppLogger logger_{"LSEENDDiarizer"};
};

}  // namespace teglo
