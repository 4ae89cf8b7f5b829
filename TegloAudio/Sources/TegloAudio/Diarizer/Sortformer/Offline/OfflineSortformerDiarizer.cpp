#include "TegloAudio/Diarizer/Sortformer/Offline/OfflineSortformerDiarizer.hpp"

#include <algorithm>
#include <vector>

#include "TegloAudio/Diarizer/Sortformer/Offline/SortformerSpeakerStitcher.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace teglo {

namespace {
using OfflineGuard = std::lock_guard<std::mutex>;
using OfflineConfig = OfflineSortformerConfig;

int64_t framesCovering(int64_t melFrames, int64_t factor) { return (melFrames + factor - 1) / factor; }
}  // namespace

OfflineSortformerDiarizer::OfflineSortformerDiarizer(OfflineSortformerConfig config,
                                                     std::optional<DiarizerTimelineConfig> timelineConfig)
    : logger_("OfflineSortformerDiarizer"), config_(config),
      timelineConfig_(timelineConfig ? *timelineConfig
                                     : DiarizerTimelineConfig::makeDefault(OfflineConfig::numSpeakers,
                                                                           OfflineConfig::frameDurationSeconds())),
      melSpectrogram_(makeSortformerMelSpectrogram(OfflineConfig::sampleRate, OfflineConfig::melFeatures,
                                                   OfflineConfig::melStride, OfflineConfig::melWindow)) {}

OfflineSortformerDiarizer::~OfflineSortformerDiarizer() = default;

bool OfflineSortformerDiarizer::isAvailable() const {
    OfflineGuard guard(lock_);
    return models_.has_value();
}

void OfflineSortformerDiarizer::initialize(const std::filesystem::path& modelPath, MLComputeUnits computeUnits) {
    initialize(OfflineSortformerModels::load(config_, modelPath, computeUnits));
}

void OfflineSortformerDiarizer::initializeFromHuggingFace(MLComputeUnits computeUnits,
                                                          const DownloadProgressHandler& progressHandler) {
    initialize(OfflineSortformerModels::loadFromHuggingFace(config_, std::nullopt, computeUnits, progressHandler));
}

void OfflineSortformerDiarizer::initialize(OfflineSortformerModels models) {
    OfflineGuard guard(lock_);
    models_ = std::move(models);
}

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::processComplete(std::span<const float> samples,
                                                                             std::optional<double> sourceSampleRate) {
    OfflineGuard guard(lock_);
    if (!models_) throw SortformerError::notInitialized();
    const auto target = static_cast<double>(OfflineConfig::sampleRate);
    if (!sourceSampleRate || *sourceSampleRate == target) return processCompleteLocked(samples);
    const auto converted = AudioConverter(target, false).resample(samples, *sourceSampleRate);
    return processCompleteLocked(converted);
}

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::processComplete(const std::filesystem::path& audioFileURL) {
    const auto samples =
        AudioConverter(static_cast<double>(OfflineConfig::sampleRate), false).resampleAudioFile(audioFileURL.string());
    return processComplete(samples, std::nullopt);
}

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::processCompleteLocked(std::span<const float> samples) {
    if (samples.empty()) return std::make_shared<DiarizerTimeline>(timelineConfig_);
    const auto features =
        melSpectrogram_->computeFlatTransposed(samples, 0.0f, AudioMelSpectrogram::PaddingMode::center);
    const int64_t T = features.melLength;
    if (T < 1) return std::make_shared<DiarizerTimeline>(timelineConfig_);

    constexpr int64_t W = OfflineConfig::windowOutputFrames, s = OfflineConfig::subsamplingFactor,
                      S = OfflineConfig::numSpeakers, C = OfflineConfig::melFeatures,
                      windowMel = OfflineConfig::windowMelFrames();
    const int64_t overlap = std::min(W - 1, config_.overlapOutputFrames);
    const int64_t overlapFrames = std::max<int64_t>(overlap, 0);
    const int64_t step = (W - overlapFrames) * s;
    const int64_t N = framesCovering(T, s);

    std::vector<float> global(static_cast<size_t>(N * S), 0.0f);
    std::vector<bool> written(static_cast<size_t>(N), false);
    const std::span<const float> mel(features.mel.data(), static_cast<size_t>(T * C));
    int64_t k = 0;
    for (int64_t F = 0;;) {
        const int64_t I = std::min(T - F, windowMel);
        const auto predictions = models_->runOffline(mel.subspan(static_cast<size_t>(F * C), static_cast<size_t>(I * C)), I);
        const int64_t v = std::min(framesCovering(I, s), W);
        const int64_t b = F / s;
        // A model that answers with fewer frames than the window holds would be read past its end.
        if (static_cast<int64_t>(predictions.size()) < v * S)
            throw SortformerError::inferenceFailed("Missing speaker_preds values: " + std::to_string(v * S) + " > " +
                                                   std::to_string(predictions.size()));
        SortformerSpeakerStitcher::stitch(global, written, predictions, b, v, k > 0 ? overlap : 0, S);
        ++k;
        if (T - F < windowMel) break;
        F += step;
        if (F >= T) break;
    }
    logger_.info("Offline diarization: " + std::to_string(k) + " window(s), " + std::to_string(N) + " frames");
    return std::make_shared<DiarizerTimeline>(std::move(global), timelineConfig_, true);
}

}  // namespace teglo
