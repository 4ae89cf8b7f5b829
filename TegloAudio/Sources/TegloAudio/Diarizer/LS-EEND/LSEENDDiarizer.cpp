#include "TegloAudio/Diarizer/LS-EEND/LSEENDDiarizer.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "DaxelCore/Support/Cancellation.hpp"

namespace teglo {

namespace {
DiarizerTimelineConfig givenOrDefault(const std::optional<DiarizerTimelineConfig>& config) {
    return config ? *config : DiarizerTimelineConfig::makeDefault(1, 0.1f);
}
}  // namespace

LSEENDDiarizer::LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig)
    : timeline_(std::make_shared<DiarizerTimeline>(givenOrDefault(timelineConfig))),
      timelineConfig_(givenOrDefault(timelineConfig)) {}

LSEENDDiarizer::LSEENDDiarizer(std::shared_ptr<LSEENDModel> model, std::optional<DiarizerTimelineConfig> timelineConfig)
    : timelineConfig_(givenOrDefault(timelineConfig)) {
    timelineConfig_ = adaptedConfig(model->metadata());
    session_ = std::make_unique<LSEENDFeatureProvider>(model->metadata());
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
    model_ = std::move(model);
    const auto& m = model_->metadata();
    targetSampleRate_ = m.sampleRate;
    modelFrameHz_ = 1.0 / static_cast<double>(m.frameDurationSeconds);
    numSpeakers_ = m.maxSpeakers;
    isAvailable_ = true;
}

std::unique_ptr<LSEENDDiarizer> LSEENDDiarizer::load(ModelNames::LSEEND::Variant variant,
                                                     ModelNames::LSEEND::StepSize stepSize,
                                                     std::optional<DiarizerTimelineConfig> timelineConfig) {
    std::shared_ptr<LSEENDModel> model =
        LSEENDModel::loadFromHuggingFace(variant, stepSize, std::nullopt, MLComputeUnits::cpuOnly);
    return std::make_unique<LSEENDDiarizer>(std::move(model), std::move(timelineConfig));
}

DiarizerTimelineConfig LSEENDDiarizer::adaptedConfig(const LSEENDMetadata& metadata) const {
    auto config = timelineConfig_;
    config.numSpeakers = metadata.maxSpeakers;
    config.frameDurationSeconds = metadata.frameDurationSeconds;
    return config;
}

void LSEENDDiarizer::initialize(std::shared_ptr<LSEENDModel> model) {
    auto session = std::make_unique<LSEENDFeatureProvider>(model->metadata());
    const auto config = adaptedConfig(model->metadata());
    auto timeline = std::make_shared<DiarizerTimeline>(config);
    const auto& m = model->metadata();
    targetSampleRate_ = m.sampleRate;
    modelFrameHz_ = 1.0 / static_cast<double>(m.frameDurationSeconds);
    numSpeakers_ = m.maxSpeakers;
    model_ = std::move(model);
    timelineConfig_ = config;
    timeline_ = std::move(timeline);
    session_ = std::move(session);
    isAvailable_ = true;
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
}

void LSEENDDiarizer::initialize(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                                std::optional<std::filesystem::path> cacheDirectory, MLComputeUnits computeUnits,
                                const DownloadProgressHandler& progressHandler) {
    initialize(std::shared_ptr<LSEENDModel>(
        LSEENDModel::loadFromHuggingFace(variant, stepSize, std::move(cacheDirectory), computeUnits, progressHandler)));
}

void LSEENDDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    if (samples.empty()) return;
    if (!session_) throw LSEENDError::notInitialized();
    session_->enqueueAudio(samples, sourceSampleRate, true);
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::flush(bool recordFrames, const ProgressCallback& progressCallback,
                                                            const std::stop_token& stop) {
    if (!session_ || !model_) throw LSEENDError::notInitialized();
    const auto& m = model_->metadata();
    const int64_t samplesPerChunk = m.hopLength * m.subsampling * m.chunkSize;
    const int64_t ready = session_->readyChunks();
    const int64_t total = ready * samplesPerChunk;
    std::vector<float> predictions;
    predictions.reserve(static_cast<size_t>(ready * m.maxSpeakers * m.chunkSize));
    int64_t chunks = 0;
    while (true) {
        daxel::checkCancellation(stop);
        LSEENDInput* input = session_->emitNextChunk();
        if (!input) break;
        if (recordFrames) {
            input->warmupFrames = std::max<int64_t>(0, std::min(m.chunkSize, m.convDelay - framesFedToModel_));
            framesFedToModel_ += m.chunkSize;
        }
        const auto rows = model_->predict(*input);
        predictions.insert(predictions.end(), rows.begin(), rows.end());
        ++chunks;
        if (progressCallback) progressCallback(chunks * samplesPerChunk, total, chunks);
    }
    if (predictions.empty()) return std::nullopt;
    return timeline_->addPredictions(std::move(predictions), {});
}

void LSEENDDiarizer::flush(bool recordFrames, bool finalizeOnCompletion, const ProgressCallback& progressCallback,
                           const std::stop_token& stop) {
    if (!session_) throw LSEENDError::notInitialized();
    if (finalizeOnCompletion) session_->drainRightContextWithSilence(true);
    flush(recordFrames, progressCallback, stop);
    if (finalizeOnCompletion) {
        timeline_->finalize();
        finalized_ = true;
    }
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process(const std::stop_token& stop) {
    return flush(true, {}, stop);
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate,
                                                              const std::stop_token& stop) {
    addAudio(samples, sourceSampleRate);
    return flush(true, {}, stop);
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::finalizeSession(const std::stop_token& stop) {
    if (finalized_) return std::nullopt;
    if (!session_) throw LSEENDError::notInitialized();
    session_->drainRightContextWithSilence(true);
    auto update = flush(true, {}, stop);
    timeline_->finalize();
    finalized_ = true;
    return update;
}

void LSEENDDiarizer::restartForComplete(std::optional<bool> keepingEnrolledSpeakers) {
    if (!session_ || !model_) throw LSEENDError::notInitialized();
    const bool keep = keepingEnrolledSpeakers ? *keepingEnrolledSpeakers : !timeline_->hasSegments();
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    timeline_->reset(keep);
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate,
                                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback,
                                                                  const std::stop_token& stop) {
    restartForComplete(keepingEnrolledSpeakers);
    addAudio(samples, sourceSampleRate);
    flush(true, finalizeOnCompletion, progressCallback, stop);
    return timeline_;
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(const std::filesystem::path& audioFileURL,
                                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback,
                                                                  const std::stop_token& stop) {
    restartForComplete(keepingEnrolledSpeakers);
    session_->enqueueAudioFile(audioFileURL);
    flush(true, finalizeOnCompletion, progressCallback, stop);
    return timeline_;
}

void LSEENDDiarizer::reset() {
    if (session_) session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    timeline_->reset(false);
}

void LSEENDDiarizer::cleanup() {
    if (session_) session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    model_.reset();
    session_.reset();
    modelFrameHz_.reset();
    numSpeakers_.reset();
    targetSampleRate_.reset();
    isAvailable_ = false;
}

std::shared_ptr<DiarizerSpeaker> LSEENDDiarizer::enrollSpeaker(std::span<const float> samples,
                                                               std::optional<double> sourceSampleRate,
                                                               std::optional<std::string> name,
                                                               bool overwritingAssignedSpeakerName,
                                                               const std::stop_token& stop) {
    if (!session_) throw LSEENDError::notInitialized();
    return enrollLocked(samples, sourceSampleRate, name, overwritingAssignedSpeakerName, stop);
}

std::shared_ptr<DiarizerSpeaker> LSEENDDiarizer::enrollLocked(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate,
                                                              const std::optional<std::string>& name,
                                                              bool overwritingAssignedSpeakerName,
                                                              const std::stop_token& stop) {
    auto sessionSnapshot = session_->takeSnapshot();
    auto timelineSnapshot = timeline_->takeSnapshot();
    const int64_t framesBefore = framesFedToModel_;
    const auto undo = [&] {
        session_->rollback(std::move(sessionSnapshot), false);
        timeline_->rollback(std::move(timelineSnapshot), false);
        framesFedToModel_ = framesBefore;
    };
    if (timeline_->hasSegments())
        logger_.warning("Enrolling speaker mid session. The timeline will be reset if successful.");

    std::set<int64_t> occupied;
    std::optional<DiarizerTimelineUpdate> update;
    try {
        // The audio queued before the clip belongs to the stream, not to the speaker.
        session_->drainRightContextWithSilence(true);
        flush(true, {}, stop);
        for (const auto& [slot, speaker] : timeline_->speakers())
            if (!name || speaker->name()) occupied.insert(slot);
        session_->enqueueAudio(samples, sourceSampleRate, false);
        session_->drainRightContextWithSilence(true);
        update = flush(false, {}, stop);
    } catch (...) {
        // Neither the clip's predictions nor its frames in the model state may outlive a failure.
        undo();
        throw;
    }
    if (!update || update->finalizedSegments.empty()) {
        undo();
        return nullptr;
    }

    std::vector<std::pair<int64_t, float>> scores;
    const auto score = [&](const DiarizerSegment& segment) {
        auto at = std::find_if(scores.begin(), scores.end(), [&](const auto& s) { return s.first == segment.speakerIndex; });
        if (at == scores.end()) at = scores.insert(scores.end(), {segment.speakerIndex, 0.0f});
        at->second += segment.activity * static_cast<float>(segment.endFrame - segment.startFrame);
    };
    for (const auto& segment : update->finalizedSegments) score(segment);
    for (const auto& segment : update->tentativeSegments) score(segment);

    const auto key = [&](const std::pair<int64_t, float>& s) { return std::pair(occupied.count(s.first) == 0, s.second); };
    auto best = scores.front();
    for (const auto& candidate : scores)
        if (key(candidate) > key(best)) best = candidate;

    if (overwritingAssignedSpeakerName || !name || occupied.count(best.first) == 0) {
        if (auto speaker = timeline_->upsertSpeaker(name, best.first)) {
            timeline_->reset(true);
            framesFedToModel_ = 0;
            return speaker;
        }
    }
    undo();
    return nullptr;
}

}  // namespace teglo
