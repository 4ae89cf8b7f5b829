#include "TegloAudio/Diarizer/Sortformer/SortformerDiarizer.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <set>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace teglo {

namespace {
using DiarizerGuard = std::lock_guard<daxel::FifoMutex>;
using TimelineGuard = std::lock_guard<std::mutex>;
constexpr int64_t kSortformerFFT = 512;

DiarizerTimelineConfig withSlots(DiarizerTimelineConfig config, int64_t slots) {
    config.numSpeakers = slots;
    return config;
}
}  // namespace

SortformerDiarizer::SortformerDiarizer(SortformerConfig config, DiarizerTimelineConfig timelineConfig)
    : timeline_(std::make_shared<DiarizerTimeline>(withSlots(std::move(timelineConfig), config.numSpeakers))),
      state_(config), config_(config), logger_("SortformerDiarizerPipeline"), stateUpdater_(config),
      melSpectrogram_(makeSortformerMelSpectrogram(config)) {
    resetMelStreamLocked();
}

SortformerDiarizer::~SortformerDiarizer() = default;

void SortformerDiarizer::initialize(const std::filesystem::path& mainModelPath, std::optional<MLComputeUnits> computeUnits) {
    logger_.info("Initializing Sortformer diarizer (combined pipeline mode)");
    auto models = SortformerModels::load(config_, mainModelPath, computeUnits);
    validateConfigMatch(models);
    const double duration = models.compilationDuration;
    {
        DiarizerGuard guard(lock_);
        models_ = std::move(models);
        state_ = SortformerStreamingState(config_);
        resetBuffersLocked(false);
    }
    logger_.info("Sortformer initialized in " + formatSeconds("%.2f", duration) + "s");
}

void SortformerDiarizer::initialize(SortformerModels models) {
    validateConfigMatch(models);
    DiarizerGuard guard(lock_);
    models_ = std::move(models);
    state_ = SortformerStreamingState(config_);
    resetBuffersLocked(false);
    logger_.info("Sortformer initialized with pre-loaded models");
}

void SortformerDiarizer::validateConfigMatch(const SortformerModels& models) const {
    const auto embedded = models.embeddedConfig();
    if (!embedded) return;
    const SortformerModels::EmbeddedConfig mine{config_.chunkLen, config_.chunkLeftContext, config_.chunkRightContext,
                                                config_.fifoLen, config_.spkcacheLen};
    if (*embedded == mine) return;
    const auto describe = [](const SortformerModels::EmbeddedConfig& c) {
        return "chunkLen=" + std::to_string(c.chunkLen) + ", leftCtx=" + std::to_string(c.chunkLeftContext) +
               ", rightCtx=" + std::to_string(c.chunkRightContext) + ", fifoLen=" + std::to_string(c.fifoLen) +
               ", spkcacheLen=" + std::to_string(c.spkcacheLen);
    };
    logger_.error("Sortformer config mismatch — diarizer config does not match the loaded model. This produces "
                  "incorrect and much slower diarization. diarizer(" +
                  describe(mine) + ") vs model(" + describe(*embedded) +
                  "). Construct SortformerDiarizer with the SortformerConfig matching the model variant.");
}

SortformerStreamingState SortformerDiarizer::state() const {
    DiarizerGuard guard(lock_);
    return state_;
}
bool SortformerDiarizer::isAvailable() const {
    DiarizerGuard guard(lock_);
    return models_.has_value();
}
int64_t SortformerDiarizer::numFramesProcessed() const {
    DiarizerGuard guard(lock_);
    return numFramesProcessed_;
}
std::shared_ptr<DiarizerTimeline> SortformerDiarizer::timeline() const {
    DiarizerGuard guard(lock_);
    return timeline_;
}

std::vector<float> SortformerDiarizer::normalizeSamples(std::span<const float> samples,
                                                        std::optional<double> sourceSampleRate) const {
    const auto target = static_cast<double>(config_.sampleRate);
    if (!sourceSampleRate || *sourceSampleRate == target) return {samples.begin(), samples.end()};
    return AudioConverter(target, false).resample(samples, *sourceSampleRate);
}

void SortformerDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    const auto normalized = normalizeSamples(samples, sourceSampleRate);
    DiarizerGuard guard(lock_);
    appendAudioLocked(normalized);
}

void SortformerDiarizer::appendAudioLocked(std::span<const float> samples) {
    if (melInputExhausted_) {
        if (!warnedDroppedAudio_) {
            logger_.warning("Audio added after finalizeSession is ignored; call reset() to start a new session");
            warnedDroppedAudio_ = true;
        }
        return;
    }
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    realSamplesReceived_ += static_cast<int64_t>(samples.size());
    const int64_t half = config_.melWindow / 2;
    if (realSamplesReceived_ < half) return;
    const int64_t last = (realSamplesReceived_ - half) / config_.melStride;
    const int64_t frames = last - melFramesEmitted_ + 1;
    if (frames > 0) emitMelFramesLocked(frames);
}

void SortformerDiarizer::emitMelFramesLocked(int64_t frames) {
    auto flat = melSpectrogram_->computeFlatTransposed(audioBuffer_, lastAudioSample_,
                                                       AudioMelSpectrogram::PaddingMode::prePadded,
                                                       static_cast<int>(frames));
    featureBuffer_.insert(featureBuffer_.end(), flat.mel.begin(),
                          flat.mel.begin() + static_cast<std::ptrdiff_t>(frames * config_.melFeatures));
    const auto consumed = static_cast<size_t>(std::min<int64_t>(frames * config_.melStride,
                                                                static_cast<int64_t>(audioBuffer_.size())));
    if (consumed > 0) {
        lastAudioSample_ = audioBuffer_[consumed - 1];
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
    melFramesEmitted_ += frames;
}

void SortformerDiarizer::padAndEmitRemainingMelLocked() {
    if (melInputExhausted_) return;
    melInputExhausted_ = true;
    if (realSamplesReceived_ == 0) return;
    const int64_t last = (realSamplesReceived_ + kSortformerFFT - config_.melWindow) / config_.melStride;
    const int64_t frames = last - melFramesEmitted_ + 1;
    if (frames <= 0) return;
    // Decaying copies of the last sample turn to zeros under pre-emphasis: the end is padded
    // like the start, in the pre-emphasised domain.
    float value = audioBuffer_.empty() ? 0.0f : audioBuffer_.back();
    for (int64_t i = 0; i < kSortformerFFT / 2; ++i) {
        value *= 0.97f;
        audioBuffer_.push_back(value);
    }
    emitMelFramesLocked(frames);
}

std::optional<SortformerDiarizer::Window> SortformerDiarizer::getNextChunkFeaturesLocked() {
    const int64_t C = config_.chunkLen * config_.subsamplingFactor;
    const int64_t L = config_.chunkLeftContext * config_.subsamplingFactor;
    const int64_t R = config_.chunkRightContext * config_.subsamplingFactor;
    const int64_t bands = config_.melFeatures;
    const int64_t available = static_cast<int64_t>(featureBuffer_.size()) / bands;
    const int64_t end = std::min(available, startFeat_ + C);
    if (startFeat_ >= end || available < end + R) return std::nullopt;
    const int64_t leftOffset = std::min(startFeat_, L);
    const int64_t from = startFeat_ - leftOffset;
    Window window{std::vector<float>(featureBuffer_.begin() + from * bands, featureBuffer_.begin() + (end + R) * bands),
                  end + R - from};
    startFeat_ = end;
    const int64_t drop = end - L;
    if (drop >= 1) {
        featureBuffer_.erase(featureBuffer_.begin(), featureBuffer_.begin() + drop * bands);
        startFeat_ -= drop;
    }
    return window;
}

std::optional<DiarizerChunkResult> SortformerDiarizer::makeStreamingChunkLocked(const std::stop_token& stop) {
    if (!models_) throw SortformerError::notInitialized();
    std::vector<float> finalized;
    std::vector<float> tentative;
    while (auto window = getNextChunkFeaturesLocked()) {
        daxel::checkCancellation(stop);
        auto out = models_->runMainModel(window->features, window->length, state_.spkcache, state_.spkcacheLength,
                                         state_.fifo, state_.fifoLength, config_, stop);
        const auto keep = std::min(out.chunkEmbeddings.size(),
                                   static_cast<size_t>(std::max<int64_t>(out.chunkLength, 0) * config_.preEncoderDims));
        const auto update = stateUpdater_.streamingUpdate(
            state_, std::span<const float>(out.chunkEmbeddings.data(), keep), out.predictions,
            diarizerChunkIndex_ == 0 ? 0 : config_.chunkLeftContext, config_.chunkRightContext);
        finalized.insert(finalized.end(), update.confirmed.begin(), update.confirmed.end());
        tentative = update.tentative;
        ++diarizerChunkIndex_;
    }
    if (finalized.empty()) return std::nullopt;
    const int64_t n = config_.numSpeakers;
    const auto finalizedFrames = static_cast<int64_t>(finalized.size()) / n;
    const auto tentativeFrames = static_cast<int64_t>(tentative.size()) / n;
    return DiarizerChunkResult(numFramesProcessed_, std::move(finalized), finalizedFrames, std::move(tentative),
                               tentativeFrames);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::processLocked(const std::stop_token& stop) {
    auto chunk = makeStreamingChunkLocked(stop);
    if (!chunk) return std::nullopt;
    numFramesProcessed_ += chunk->finalizedFrameCount;
    TimelineGuard timelineGuard(timeline_->lock());
    return timeline_->_addChunkUnlocked(*chunk);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(const std::stop_token& stop) {
    DiarizerGuard guard(lock_);
    return processLocked(stop);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate,
                                                                  const std::stop_token& stop) {
    const auto normalized = normalizeSamples(samples, sourceSampleRate);
    DiarizerGuard guard(lock_);
    appendAudioLocked(normalized);
    return processLocked(stop);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::finalizeSession(const std::stop_token& stop) {
    DiarizerGuard guard(lock_);
    if (!models_) throw SortformerError::notInitialized();
    if (finalized_) return std::nullopt;
    padAndEmitRemainingMelLocked();
    std::vector<float> finalized;
    std::optional<std::vector<float>> lastTentative;
    while (auto chunk = makeStreamingChunkLocked(stop)) {
        finalized.insert(finalized.end(), chunk->finalizedPredictions.begin(), chunk->finalizedPredictions.end());
        numFramesProcessed_ += chunk->finalizedFrameCount;
        lastTentative = std::move(chunk->tentativePredictions);
    }
    std::optional<DiarizerTimelineUpdate> update;
    TimelineGuard timelineGuard(timeline_->lock());
    // No later window will revise the last right context: it becomes final.
    const std::vector<float> tail = lastTentative ? *lastTentative : timeline_->_tentativePredictionsUnlocked();
    finalized.insert(finalized.end(), tail.begin(), tail.end());
    numFramesProcessed_ += static_cast<int64_t>(tail.size()) / config_.numSpeakers;
    if (!finalized.empty()) {
        const auto frames = static_cast<int64_t>(finalized.size()) / config_.numSpeakers;
        update = timeline_->_addChunkUnlocked(
            DiarizerChunkResult(timeline_->_numFinalizedFramesUnlocked(), std::move(finalized), frames, {}, 0));
    }
    timeline_->_finalizeUnlocked();
    finalized_ = true;
    return update;
}

void SortformerDiarizer::resetMelStreamLocked() {
    featureBuffer_.clear();
    audioBuffer_.clear();
    startFeat_ = 0;
    lastAudioSample_ = 0;
    melFramesEmitted_ = 0;
    melInputExhausted_ = false;
    warnedDroppedAudio_ = false;
    realSamplesReceived_ = 0;
    audioBuffer_.insert(audioBuffer_.end(), static_cast<size_t>(kSortformerFFT / 2), 0.0f);
}

void SortformerDiarizer::resetBuffersLocked(bool keepingSpeakers) {
    resetMelStreamLocked();
    diarizerChunkIndex_ = 0;
    numFramesProcessed_ = 0;
    finalized_ = false;
    {
        TimelineGuard timelineGuard(timeline_->lock());
        timeline_->_resetUnlocked(keepingSpeakers);
    }
    featureBuffer_.reserve(static_cast<size_t>((config_.chunkMelFrames() + config_.coreFrames()) * config_.melFeatures));
}

void SortformerDiarizer::reset() {
    DiarizerGuard guard(lock_);
    state_ = SortformerStreamingState(config_);
    resetBuffersLocked(false);
    logger_.debug("Sortformer state reset");
}

void SortformerDiarizer::cleanup() {
    DiarizerGuard guard(lock_);
    models_.reset();
    state_.cleanup();
    resetBuffersLocked(false);
    logger_.info("Sortformer resources cleaned up");
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(std::span<const float> samples,
                                                                      std::optional<double> sourceSampleRate,
                                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                                      bool finalizeOnCompletion,
                                                                      const ProgressCallback& progressCallback,
                                                                      const std::stop_token& stop) {
    const auto normalized = normalizeSamples(samples, sourceSampleRate);
    DiarizerGuard guard(lock_);
    return processCompleteLocked(normalized, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback, stop);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(const std::filesystem::path& audioFileURL,
                                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                                      bool finalizeOnCompletion,
                                                                      const ProgressCallback& progressCallback,
                                                                      const std::stop_token& stop) {
    const auto samples =
        AudioConverter(static_cast<double>(config_.sampleRate), false).resampleAudioFile(audioFileURL.string());
    DiarizerGuard guard(lock_);
    return processCompleteLocked(samples, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback, stop);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processCompleteLocked(
    std::span<const float> samples, std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
    const ProgressCallback& progressCallback, const std::stop_token& stop) {
    if (!models_) throw SortformerError::notInitialized();
    const bool keep = keepingEnrolledSpeakers.value_or(realSamplesReceived_ == 0 && diarizerChunkIndex_ == 0);
    if (!keep) state_ = SortformerStreamingState(config_);
    resetBuffersLocked(keep);

    SortformerFeatureLoader loader(config_, samples);
    std::vector<float> finalized;
    std::vector<float> tentative;
    const auto total = static_cast<int64_t>(samples.size());
    const int64_t factor = config_.subsamplingFactor;
    while (auto window = loader.next()) {
        daxel::checkCancellation(stop);
        auto out = models_->runMainModel(window->chunkFeatures, window->chunkLength, state_.spkcache,
                                         state_.spkcacheLength, state_.fifo, state_.fifoLength, config_, stop);
        const auto keepValues = std::min(out.chunkEmbeddings.size(),
                                         static_cast<size_t>(std::max<int64_t>(out.chunkLength, 0) * config_.preEncoderDims));
        const auto update = stateUpdater_.streamingUpdate(
            state_, std::span<const float>(out.chunkEmbeddings.data(), keepValues), out.predictions,
            (window->leftOffset + factor / 2) / factor, (window->rightOffset + factor - 1) / factor);
        finalized.insert(finalized.end(), update.confirmed.begin(), update.confirmed.end());
        tentative = update.tentative;
        ++diarizerChunkIndex_;
        if (progressCallback)
            progressCallback(std::min(total, diarizerChunkIndex_ * config_.coreFrames() * config_.melStride), total,
                             diarizerChunkIndex_);
    }
    numFramesProcessed_ = static_cast<int64_t>(finalized.size() + tentative.size()) / config_.numSpeakers;
    if (config_.debugMode) {
        std::cout << "[DEBUG] Phase 2 complete: diarizerChunks=" << diarizerChunkIndex_
                  << ", totalProbs=" << finalized.size() + tentative.size() << ", totalFrames=" << numFramesProcessed_
                  << std::endl;
    }
    TimelineGuard timelineGuard(timeline_->lock());
    timeline_->_rebuildUnlocked(std::move(finalized), std::move(tentative), keep, finalizeOnCompletion);
    return timeline_;
}

std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollSpeaker(std::span<const float> samples,
                                                                   std::optional<double> sourceSampleRate,
                                                                   std::optional<std::string> name,
                                                                   bool overwritingAssignedSpeakerName,
                                                                   const std::stop_token& stop) {
    const std::string who = name ? "named '" + *name + "'" : "(no name)";
    if (samples.empty()) {
        logger_.warning("Failed to enroll speaker " + who + " because no speech detected");
        return nullptr;
    }
    const auto clip = normalizeSamples(samples, sourceSampleRate);
    DiarizerGuard guard(lock_);
    if (!models_) throw SortformerError::notInitialized();
    try {
        auto result = enrollLocked(clip, name, overwritingAssignedSpeakerName, who, stop);
        resetMelStreamLocked();
        diarizerChunkIndex_ = 0;
        numFramesProcessed_ = 0;
        return result;
    } catch (...) {
        resetMelStreamLocked();
        diarizerChunkIndex_ = 0;
        numFramesProcessed_ = 0;
        throw;
    }
}

std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollLocked(std::span<const float> clip,
                                                                  const std::optional<std::string>& name,
                                                                  bool overwritingAssignedSpeakerName,
                                                                  const std::string& who, const std::stop_token& stop) {
    std::set<int64_t> preserved;
    {
        TimelineGuard timelineGuard(timeline_->lock());
        if (timeline_->_hasSegmentsUnlocked())
            logger_.warning("Trying to enroll a speaker while timeline has segments; timeline will be reset");
        timeline_->_resetUnlocked(true);
        for (const auto& [slot, speaker] : timeline_->_speakersUnlocked()) preserved.insert(slot);
    }
    const auto resetToPreserved = [&] {
        timeline_->_resetKeepingSpeakersWhereUnlocked(
            [&](const DiarizerSpeaker& speaker) { return preserved.count(speaker.index()) > 0; });
    };

    resetMelStreamLocked();
    diarizerChunkIndex_ = 0;
    realSamplesReceived_ = static_cast<int64_t>(clip.size());
    audioBuffer_.insert(audioBuffer_.end(), clip.begin(), clip.end());
    padAndEmitRemainingMelLocked();

    std::map<int64_t, int64_t> totals;
    std::optional<DiarizerTimelineUpdate> last;
    while (auto chunk = makeStreamingChunkLocked(stop)) {
        numFramesProcessed_ += chunk->finalizedFrameCount;
        TimelineGuard timelineGuard(timeline_->lock());
        last = timeline_->_addChunkUnlocked(*chunk);
        for (const auto& segment : last->finalizedSegments) totals[segment.speakerIndex] += segment.length();
    }
    if (!last) {
        logger_.warning("Failed to enroll speaker " + who + ": not enough audio was provided. Please provide at least " +
                        formatSeconds("%.2f", static_cast<double>(config_.frameDurationSeconds() *
                                                          static_cast<float>(config_.chunkLen + config_.chunkRightContext))) +
                        " seconds of speech.");
        return nullptr;
    }
    for (const auto& segment : last->tentativeSegments) totals[segment.speakerIndex] += segment.length();

    std::optional<int64_t> pick;
    for (const auto& [slot, total] : totals)
        if (!pick || total > totals[*pick]) pick = slot;

    std::shared_ptr<DiarizerSpeaker> result;
    TimelineGuard timelineGuard(timeline_->lock());
    if (!pick || totals[*pick] < 1) {
        logger_.warning("Failed to enroll speaker " + who + " because no speech detected");
    } else {
        const int64_t slot = *pick;
        const auto speakers = timeline_->_speakersUnlocked();
        const auto existing = speakers.find(slot);
        if (existing != speakers.end()) {
            if (const auto old = existing->second->name()) {
                if (!overwritingAssignedSpeakerName) {
                    logger_.warning("Failed to enroll speaker " + who + ": diarizer matched existing speaker '" + *old +
                                    "' at index " + std::to_string(slot) + " and overwritingAssignedSpeakerName=false");
                    resetToPreserved();
                    return nullptr;
                }
                logger_.warning("Newly-enrolled speaker " + who + " will overwrite the old one named " + *old +
                                " at index " + std::to_string(slot));
            }
        }
        result = timeline_->_upsertSpeakerUnlocked(name, slot);
        if (result) preserved.insert(slot);
    }
    resetToPreserved();
    logger_.info("Enrolled speaker " + who + " with " + std::to_string(clip.size()) + " samples (" +
                 formatSeconds("%.1f", static_cast<double>(static_cast<float>(clip.size()) / static_cast<float>(config_.sampleRate))) +
                 "s), spkcache=" + std::to_string(state_.spkcacheLength) + ", fifo=" + std::to_string(state_.fifoLength));
    return result;
}

}  // namespace teglo
