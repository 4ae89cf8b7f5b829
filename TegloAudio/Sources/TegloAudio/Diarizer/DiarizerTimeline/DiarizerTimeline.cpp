#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimeline.hpp"

#include <cmath>
#include <stdexcept>

namespace teglo {

namespace {
using TimelineLock = std::lock_guard<std::mutex>;
constexpr float noTimelineValue = std::numeric_limits<float>::quiet_NaN();

const DiarizerTimelineConfig& withSlotsChecked(const DiarizerTimelineConfig& config) {
    if (config.numSpeakers < 1)
        throw std::invalid_argument("A diarizer timeline needs at least one speaker slot, not " +
                                    std::to_string(config.numSpeakers));
    return config;
}
}  // namespace

DiarizerTimeline::DiarizerTimeline(DiarizerTimelineConfig config)
    : config_(withSlotsChecked(config)), scratches_(static_cast<size_t>(config_.numSpeakers)) {}

DiarizerTimeline::DiarizerTimeline(std::vector<float> finalizedPredictions, std::vector<float> tentativePredictions,
                                   DiarizerTimelineConfig config, bool isComplete)
    : DiarizerTimeline(std::move(config)) {
    _rebuildUnlocked(std::move(finalizedPredictions), std::move(tentativePredictions), false, isComplete);
}

DiarizerTimeline::DiarizerTimeline(std::vector<float> allPredictions, DiarizerTimelineConfig config, bool isComplete)
    : DiarizerTimeline(std::move(allPredictions), {}, std::move(config), isComplete) {}

DiarizerTimeline::DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config)
    : config_(withSlotsChecked(config)), finalized_(snapshot.finalizedPredictions), tentative_(snapshot.tentativePredictions),
      finalizedCursorFrame_(snapshot.numFinalizedFrames) {
    adoptScratches(snapshot.scratches);
    if (config_.storeSegments)
        for (const auto& [slot, speaker] : snapshot.speakers) speakers_[slot] = std::make_shared<DiarizerSpeaker>(speaker);
}

DiarizerTimeline::DiarizerTimeline(const ConfiguredSnapshot& configured)
    : DiarizerTimeline(configured.snapshot, configured.config) {}

// A snapshot from a timeline with fewer slots would leave slots without a scan state: those get
// fresh ones, and entries beyond this timeline's slots are ignored.
void DiarizerTimeline::adoptScratches(std::vector<SegmentScratch> scratches) {
    scratches.resize(static_cast<size_t>(config_.numSpeakers));
    scratches_ = std::move(scratches);
}

std::vector<float> DiarizerTimeline::finalizedPredictions() const {
    TimelineLock guard(lock_);
    return finalized_;
}
std::vector<float> DiarizerTimeline::tentativePredictions() const {
    TimelineLock guard(lock_);
    return tentative_;
}
int64_t DiarizerTimeline::numFinalizedFrames() const {
    TimelineLock guard(lock_);
    return finalizedCursorFrame_;
}
int64_t DiarizerTimeline::numTentativeFrames() const {
    TimelineLock guard(lock_);
    return static_cast<int64_t>(tentative_.size()) / config_.numSpeakers;
}
int64_t DiarizerTimeline::numFrames() const {
    TimelineLock guard(lock_);
    return finalizedCursorFrame_ + static_cast<int64_t>(tentative_.size()) / config_.numSpeakers;
}
DiarizerTimeline::SpeakerMap DiarizerTimeline::speakers() const {
    TimelineLock guard(lock_);
    return speakers_;
}
bool DiarizerTimeline::hasSegments() const {
    TimelineLock guard(lock_);
    return _hasSegmentsUnlocked();
}
bool DiarizerTimeline::_hasSegmentsUnlocked() const {
    for (const auto& [slot, speaker] : speakers_)
        if (speaker->hasSegments()) return true;
    return false;
}
float DiarizerTimeline::finalizedDuration() const {
    return config_.frameDurationSeconds * static_cast<float>(numFinalizedFrames());
}
float DiarizerTimeline::tentativeDuration() const {
    return config_.frameDurationSeconds * static_cast<float>(numTentativeFrames());
}
float DiarizerTimeline::duration() const { return config_.frameDurationSeconds * static_cast<float>(numFrames()); }

void DiarizerTimeline::verifyPredictionCounts(const std::vector<float>& finalized,
                                              const std::vector<float>& tentative) const {
    const auto n = config_.numSpeakers;
    const auto f = static_cast<int64_t>(finalized.size());
    const auto t = static_cast<int64_t>(tentative.size());
    if (f % n != 0) throw DiarizerTimelineError::misalignedFinalizedPredictions(f, n);
    if (t % n != 0) throw DiarizerTimelineError::misalignedTentativePredictions(t, n);
}

void DiarizerTimeline::trimPredictions() {
    if (!config_.maxStoredFrames) return;
    const int64_t excess = static_cast<int64_t>(finalized_.size()) - *config_.maxStoredFrames * config_.numSpeakers;
    if (excess > 0) finalized_.erase(finalized_.begin(), finalized_.begin() + excess);
}

DiarizerTimelineUpdate DiarizerTimeline::addPredictions(std::vector<float> finalizedPredictions,
                                                        std::vector<float> tentativePredictions) {
    TimelineLock guard(lock_);
    const auto n = config_.numSpeakers;
    const auto finalizedFrames = static_cast<int64_t>(finalizedPredictions.size()) / n;
    const auto tentativeFrames = static_cast<int64_t>(tentativePredictions.size()) / n;
    return _addChunkUnlocked(DiarizerChunkResult(finalizedCursorFrame_, std::move(finalizedPredictions), finalizedFrames,
                                                 std::move(tentativePredictions), tentativeFrames));
}

DiarizerTimelineUpdate DiarizerTimeline::addChunk(const DiarizerChunkResult& chunk) {
    TimelineLock guard(lock_);
    return _addChunkUnlocked(chunk);
}

DiarizerTimelineUpdate DiarizerTimeline::_addChunkUnlocked(const DiarizerChunkResult& chunk) {
    verifyPredictionCounts(chunk.finalizedPredictions, chunk.tentativePredictions);
    if (config_.maxStoredFrames != 0) {
        finalized_.insert(finalized_.end(), chunk.finalizedPredictions.begin(), chunk.finalizedPredictions.end());
        trimPredictions();
    }
    tentative_ = chunk.tentativePredictions;
    for (auto& [slot, speaker] : speakers_) speaker->clearTentative(true);
    DiarizerTimelineUpdate update{{}, {}, chunk};
    updateSegments(chunk.finalizedPredictions, true, false, update.finalizedSegments, update.tentativeSegments);
    finalizedCursorFrame_ += chunk.finalizedFrameCount;
    updateSegments(chunk.tentativePredictions, false, true, update.finalizedSegments, update.tentativeSegments);
    return update;
}

void DiarizerTimeline::finalize() {
    TimelineLock guard(lock_);
    _finalizeUnlocked();
}

void DiarizerTimeline::_finalizeUnlocked() {
    finalized_.insert(finalized_.end(), tentative_.begin(), tentative_.end());
    finalizedCursorFrame_ += static_cast<int64_t>(tentative_.size()) / config_.numSpeakers;
    tentative_.clear();
    for (auto& [slot, speaker] : speakers_) speaker->finalize();
    trimPredictions();
}

void DiarizerTimeline::_resetUnlocked(bool keepingSpeakers) {
    finalized_.clear();
    tentative_.clear();
    finalizedCursorFrame_ = 0;
    scratches_.assign(static_cast<size_t>(config_.numSpeakers), SegmentScratch{});
    if (keepingSpeakers) {
        for (auto& [slot, speaker] : speakers_) speaker->reset();
    } else {
        speakers_.clear();
    }
}

void DiarizerTimeline::reset(bool keepingSpeakers) {
    TimelineLock guard(lock_);
    _resetUnlocked(keepingSpeakers);
}

void DiarizerTimeline::resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keep) {
    TimelineLock guard(lock_);
    _resetKeepingSpeakersWhereUnlocked(keep);
}

void DiarizerTimeline::_resetKeepingSpeakersWhereUnlocked(const std::function<bool(const DiarizerSpeaker&)>& keep) {
    finalized_.clear();
    tentative_.clear();
    finalizedCursorFrame_ = 0;
    scratches_.assign(static_cast<size_t>(config_.numSpeakers), SegmentScratch{});
    for (auto it = speakers_.begin(); it != speakers_.end();) {
        if (keep(*it->second)) {
            it->second->reset();
            ++it;
        } else {
            it = speakers_.erase(it);
        }
    }
}

DiarizerTimelineUpdate DiarizerTimeline::rebuild(std::vector<float> finalizedPredictions,
                                                 std::vector<float> tentativePredictions, bool keepingSpeakers,
                                                 bool isComplete) {
    TimelineLock guard(lock_);
    return _rebuildUnlocked(std::move(finalizedPredictions), std::move(tentativePredictions), keepingSpeakers,
                            isComplete);
}

DiarizerTimelineUpdate DiarizerTimeline::_rebuildUnlocked(std::vector<float> finalizedPredictions,
                                                          std::vector<float> tentativePredictions,
                                                          bool keepingSpeakers, bool isComplete) {
    verifyPredictionCounts(finalizedPredictions, tentativePredictions);
    _resetUnlocked(keepingSpeakers);
    const auto n = config_.numSpeakers;
    const auto finalizedFrames = static_cast<int64_t>(finalizedPredictions.size()) / n;
    const auto tentativeFrames = static_cast<int64_t>(tentativePredictions.size()) / n;
    finalized_ = finalizedPredictions;
    tentative_ = tentativePredictions;
    DiarizerTimelineUpdate update;
    updateSegments(finalized_, true, false, update.finalizedSegments, update.tentativeSegments);
    finalizedCursorFrame_ = finalizedFrames;
    updateSegments(tentative_, false, true, update.finalizedSegments, update.tentativeSegments);
    if (isComplete) _finalizeUnlocked();
    else trimPredictions();
    update.chunkResult = DiarizerChunkResult(0, std::move(finalizedPredictions), finalizedFrames,
                                             std::move(tentativePredictions), tentativeFrames);
    return update;
}

void DiarizerTimeline::emitLocked(int64_t slot, int64_t startFrame, int64_t endFrame, bool isFinalized,
                                  float activitySum, int64_t activeFrameCount,
                                  std::vector<DiarizerSegment>& finalizedOut, std::vector<DiarizerSegment>& tentativeOut) {
    const float activity = activeFrameCount >= 1 ? activitySum / static_cast<float>(activeFrameCount) : 0.0f;
    DiarizerSegment segment(slot, startFrame, endFrame, isFinalized, config_.frameDurationSeconds, activity);
    if (config_.storeSegments) {
        auto& speaker = speakers_[slot];
        if (!speaker) speaker = std::make_shared<DiarizerSpeaker>(daxel::UUID::make(), slot);
        speaker->append(segment);
    }
    (isFinalized ? finalizedOut : tentativeOut).push_back(std::move(segment));
}

void DiarizerTimeline::updateSegments(const std::vector<float>& predictions, bool isFinalized,
                                      bool addTrailingTentative, std::vector<DiarizerSegment>& emittingFinalizedTo,
                                      std::vector<DiarizerSegment>& emittingTentativeTo) {
    if (predictions.empty() && !addTrailingTentative) return;
    const int64_t n = config_.numSpeakers;
    const int64_t frames = static_cast<int64_t>(predictions.size()) / n;
    const int64_t blockStart = finalizedCursorFrame_;
    const int64_t blockEnd = blockStart + frames;
    const int64_t padTotal = config_.onsetPadFrames + config_.offsetPadFrames;
    const int64_t paddedMinimum = padTotal + config_.minFramesOn;
    const int64_t holdLimit =
        isFinalized ? blockEnd - config_.minFramesOff - padTotal : std::numeric_limits<int64_t>::min();
    const auto evaluate = evaluationFunction(config_.activityType);
    const float onset = config_.onsetThreshold;
    const float offset = config_.offsetThreshold;

    for (int64_t s = 0; s < n; ++s) {
        SegmentScratch w = scratches_[static_cast<size_t>(s)];
        for (int64_t i = 0; i < frames; ++i) {
            const int64_t t = blockStart + i;
            const float v = predictions[static_cast<size_t>(i * n + s)];
            if (w.speaking) {
                if (v >= offset) {
                    w.unmergedActiveFrameCount += 1;
                    w.unmergedActivitySum += evaluate(v);
                    continue;
                }
                w.speaking = false;
                const int64_t candidateEnd = t + config_.offsetPadFrames;
                if (candidateEnd < w.unmergedStartFrame + paddedMinimum) {
                    // Too short: dropped; a pending segment it had reopened comes back.
                    w.hasSegment = w.endFrame >= w.startFrame + paddedMinimum;
                } else {
                    w.activeFrameCount += w.unmergedActiveFrameCount;
                    w.activitySum += w.unmergedActivitySum;
                    w.endFrame = candidateEnd;
                    w.hasSegment = true;
                }
            } else if (v > onset) {
                w.unmergedStartFrame = t - config_.onsetPadFrames;
                w.unmergedActivitySum = evaluate(v);
                w.unmergedActiveFrameCount = 1;
                w.speaking = true;
                if (w.hasSegment && w.endFrame + config_.minFramesOff < w.unmergedStartFrame) {
                    emitLocked(s, w.startFrame, w.endFrame, isFinalized, w.activitySum, w.activeFrameCount,
                               emittingFinalizedTo, emittingTentativeTo);
                    w.activitySum = 0;
                    w.activeFrameCount = 0;
                    w.startFrame = w.unmergedStartFrame;
                    w.hasSegment = false;
                } else if (w.hasSegment) {
                    w.hasSegment = false;  // joins the pending segment, which grows from its old start
                } else {
                    w.startFrame = w.unmergedStartFrame;
                }
            }
        }

        if (isFinalized) {
            if (w.hasSegment && w.endFrame < holdLimit) {
                emitLocked(s, w.startFrame, w.endFrame, true, w.activitySum, w.activeFrameCount, emittingFinalizedTo,
                           emittingTentativeTo);
                w.activitySum = 0;
                w.activeFrameCount = 0;
                w.hasSegment = false;
            }
            scratches_[static_cast<size_t>(s)] = w;
            continue;
        }
        if (w.hasSegment)
            emitLocked(s, w.startFrame, w.endFrame, false, w.activitySum, w.activeFrameCount, emittingFinalizedTo,
                       emittingTentativeTo);
        if (addTrailingTentative && w.speaking) {
            const int64_t trailingEnd = blockEnd + config_.offsetPadFrames;
            if (trailingEnd < w.startFrame + paddedMinimum) continue;
            if (trailingEnd >= w.unmergedStartFrame + paddedMinimum)
                emitLocked(s, w.startFrame, trailingEnd, false, w.activitySum + w.unmergedActivitySum,
                           w.activeFrameCount + w.unmergedActiveFrameCount, emittingFinalizedTo, emittingTentativeTo);
            else
                emitLocked(s, w.startFrame, w.endFrame, false, w.activitySum, w.activeFrameCount, emittingFinalizedTo,
                           emittingTentativeTo);
        }
    }
}

float DiarizerTimeline::probability(int64_t speaker, int64_t frame) const {
    TimelineLock guard(lock_);
    const auto n = static_cast<int64_t>(finalized_.size());
    if (speaker < 0 || speaker >= config_.numSpeakers) return noTimelineValue;
    const int64_t position = n + (frame - finalizedCursorFrame_) * config_.numSpeakers;
    if (position < 0 || position >= n) return noTimelineValue;
    return finalized_[static_cast<size_t>(position + speaker)];
}

float DiarizerTimeline::tentativeProbability(int64_t speaker, int64_t frame) const {
    TimelineLock guard(lock_);
    if (speaker < 0 || speaker >= config_.numSpeakers) return noTimelineValue;
    const int64_t position = (frame - finalizedCursorFrame_) * config_.numSpeakers;
    if (position < 0 || position >= static_cast<int64_t>(tentative_.size())) return noTimelineValue;
    return tentative_[static_cast<size_t>(position + speaker)];
}

DiarizerTimeline::Snapshot DiarizerTimeline::takeSnapshot() const {
    TimelineLock guard(lock_);
    Snapshot snapshot;
    for (const auto& [slot, speaker] : speakers_) snapshot.speakers.emplace(slot, speaker->takeSnapshot());
    snapshot.finalizedPredictions = finalized_;
    snapshot.tentativePredictions = tentative_;
    snapshot.numFinalizedFrames = finalizedCursorFrame_;
    snapshot.scratches = scratches_;
    return snapshot;
}

void DiarizerTimeline::rollback(Snapshot snapshot, bool keepingSpeakers) {
    TimelineLock guard(lock_);
    finalized_ = std::move(snapshot.finalizedPredictions);
    tentative_ = std::move(snapshot.tentativePredictions);
    finalizedCursorFrame_ = snapshot.numFinalizedFrames;
    adoptScratches(std::move(snapshot.scratches));
    for (auto it = speakers_.begin(); it != speakers_.end();) {
        auto saved = snapshot.speakers.find(it->first);
        if (saved != snapshot.speakers.end()) {
            it->second->rollback(saved->second, keepingSpeakers);
            ++it;
        } else if (!keepingSpeakers) {
            it = speakers_.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<int64_t> DiarizerTimeline::chooseSlotLocked(std::optional<int64_t> slot) const {
    if (slot) {
        if (*slot < 0 || *slot >= config_.numSpeakers) return std::nullopt;
        return slot;
    }
    for (int64_t s = 0; s < config_.numSpeakers; ++s)
        if (!speakers_.count(s)) return s;
    return std::nullopt;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::upsertSpeaker(std::optional<std::string> name,
                                                                 std::optional<int64_t> slot) {
    TimelineLock guard(lock_);
    return _upsertSpeakerUnlocked(std::move(name), slot);
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::_upsertSpeakerUnlocked(std::optional<std::string> name,
                                                                          std::optional<int64_t> slot) {
    const auto chosen = chooseSlotLocked(slot);
    if (!chosen) return nullptr;
    auto& speaker = speakers_[*chosen];
    if (speaker) speaker->rename(std::move(name));
    else speaker = std::make_shared<DiarizerSpeaker>(daxel::UUID::make(), *chosen, std::move(name));
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::upsertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                                                 std::optional<int64_t> slot,
                                                                 bool transferCurrentSegment) {
    TimelineLock guard(lock_);
    const auto chosen = chooseSlotLocked(slot);
    if (!chosen || !speaker) return nullptr;
    auto& scratch = scratches_[static_cast<size_t>(*chosen)];
    if (transferCurrentSegment) {
        auto old = speakers_.find(*chosen);
        if (scratch.speaking && old != speakers_.end()) {
            const int64_t runStart = scratch.startFrame;
            auto moved = old->second->popLastIf([runStart](const DiarizerSegment& s) { return s.startFrame >= runStart; });
            if (moved) speaker->append(std::move(*moved));
        }
    } else {
        scratch = SegmentScratch{};
    }
    speakers_[*chosen] = speaker;
    speaker->reassign(*chosen);
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::removeSpeaker(int64_t slot, bool clearCurrentSegment) {
    TimelineLock guard(lock_);
    if (slot < 0 || slot >= config_.numSpeakers) return nullptr;
    if (clearCurrentSegment) scratches_[static_cast<size_t>(slot)] = SegmentScratch{};
    auto it = speakers_.find(slot);
    if (it == speakers_.end()) return nullptr;
    auto removed = std::move(it->second);
    speakers_.erase(it);
    return removed;
}

}  // namespace teglo
