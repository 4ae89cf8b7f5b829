#pragma once
// Turns an end-to-end diarizer's per-frame speaker activities into speech segments per speaker
// slot. Each chunk brings finalized frames, which advance the per-slot scan state for good and
// yield finalized segments, and tentative frames, scanned from a copy of that state and replaced
// by the next chunk. The timeline keeps the finalized predictions (optionally bounded), the
// latest tentative ones, a cursor counting all finalized frames, one speaker per occupied slot
// and one scan state per slot; it can be snapshotted, rolled back and restored, and speakers
// can be placed in, moved between and taken out of slots.
//
// Every public operation holds the timeline's lock for its whole duration; the operations whose
// names begin with an underscore, `updateSegments`, `trimPredictions` and
// `verifyPredictionCounts` expect the caller (a diarizer of this toolkit) to hold `lock()`.
// Speaker locks are only taken inside the timeline's.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerSegment.hpp"
#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerSpeaker.hpp"
#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimelineConfig.hpp"

namespace teglo {

class DiarizerTimeline {
public:
    /// Which speakers a caller wants to survive a reset; callers map it onto the resets below.
    enum class KeptOnReset { nothing, namedSpeakers, allSpeakers, speakersWithoutSegments, speakersWithSegments };

    /// The scan state of one slot after the last finalized frame.
    struct SegmentScratch {
        bool speaking = false;
        /// A closed segment waits to be emitted.
        bool hasSegment = false;
        int64_t startFrame = std::numeric_limits<int64_t>::min();
        int64_t endFrame = std::numeric_limits<int64_t>::min();
        float activitySum = 0;
        int64_t activeFrameCount = 0;
        int64_t unmergedStartFrame = std::numeric_limits<int64_t>::min();
        float unmergedActivitySum = 0;
        int64_t unmergedActiveFrameCount = 0;
        bool operator==(const SegmentScratch&) const = default;
    };

    struct Snapshot {
        std::map<int64_t, DiarizerSpeaker::Snapshot> speakers;
        std::vector<float> finalizedPredictions;
        std::vector<float> tentativePredictions;
        int64_t numFinalizedFrames = 0;
        std::vector<SegmentScratch> scratches;
    };

    struct ConfiguredSnapshot {
        DiarizerTimelineConfig config;
        Snapshot snapshot;
    };

    using SpeakerMap = std::map<int64_t, std::shared_ptr<DiarizerSpeaker>>;

    /// An empty timeline. Throws std::invalid_argument when `config.numSpeakers` is below 1
    /// (every scan divides by it); this holds for every constructor.
    explicit DiarizerTimeline(DiarizerTimelineConfig config);
    /// A timeline built from complete prediction lists (speakers not kept); throws
    /// DiarizerTimelineError when a list does not split into whole frames.
    DiarizerTimeline(std::vector<float> finalizedPredictions, std::vector<float> tentativePredictions,
                     DiarizerTimelineConfig config, bool isComplete);
    /// The same with every prediction finalized.
    DiarizerTimeline(std::vector<float> allPredictions, DiarizerTimelineConfig config, bool isComplete);
    /// Continues the stream where the snapshot was taken, with new speaker identities (and no
    /// speakers at all when the configuration does not store segments).
    DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config);
    explicit DiarizerTimeline(const ConfiguredSnapshot& configured);
    DiarizerTimeline(const DiarizerTimeline&) = delete;
    DiarizerTimeline& operator=(const DiarizerTimeline&) = delete;

    const DiarizerTimelineConfig& config() const noexcept { return config_; }
    int64_t speakerCapacity() const noexcept { return config_.numSpeakers; }
    /// The lock a toolkit diarizer holds around the unlocked operations.
    std::mutex& lock() const noexcept { return lock_; }

    std::vector<float> finalizedPredictions() const;
    std::vector<float> tentativePredictions() const;
    int64_t numFinalizedFrames() const;
    int64_t numTentativeFrames() const;
    int64_t numFrames() const;
    /// A copy of the slot map; the speakers in it are shared.
    SpeakerMap speakers() const;
    bool hasSegments() const;
    float finalizedDuration() const;
    float tentativeDuration() const;
    float duration() const;

    DiarizerTimelineUpdate addPredictions(std::vector<float> finalizedPredictions,
                                          std::vector<float> tentativePredictions);
    DiarizerTimelineUpdate addChunk(const DiarizerChunkResult& chunk);
    void finalize();
    /// Starts a new stream keeping only the speakers `keep` accepts (their segments emptied);
    /// `keep` runs under the timeline's lock.
    void resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keep);
    void reset(bool keepingSpeakers);
    DiarizerTimelineUpdate rebuild(std::vector<float> finalizedPredictions, std::vector<float> tentativePredictions,
                                   bool keepingSpeakers, bool isComplete);

    Snapshot takeSnapshot() const;
    void rollback(Snapshot snapshot, bool keepingSpeakers);
    /// Names the speaker of `slot` (or of the lowest free slot), creating one when the slot is
    /// empty; null when no slot is free or the slot is outside the timeline.
    std::shared_ptr<DiarizerSpeaker> upsertSpeaker(std::optional<std::string> name, std::optional<int64_t> slot);
    /// Enters `speaker` under `slot` (or the lowest free slot). With `transferCurrentSegment`,
    /// the segment of a run still open in that slot moves from the slot's old speaker to it;
    /// without, the slot's scan state starts afresh. Null for an unusable slot.
    std::shared_ptr<DiarizerSpeaker> upsertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                                   std::optional<int64_t> slot, bool transferCurrentSegment);
    std::shared_ptr<DiarizerSpeaker> removeSpeaker(int64_t slot, bool clearCurrentSegment);

    /// The finalized value of `speaker` in absolute frame `frame`; NaN when the frame is not
    /// finalized yet, was trimmed away, or the slot does not exist.
    float probability(int64_t speaker, int64_t frame) const;
    /// The tentative value of `speaker` in absolute frame `frame`; NaN outside the tentative frames.
    float tentativeProbability(int64_t speaker, int64_t frame) const;

    // Bodies for callers that hold lock().
    DiarizerTimelineUpdate _addChunkUnlocked(const DiarizerChunkResult& chunk);
    void _finalizeUnlocked();
    void _resetUnlocked(bool keepingSpeakers);
    DiarizerTimelineUpdate _rebuildUnlocked(std::vector<float> finalizedPredictions,
                                            std::vector<float> tentativePredictions, bool keepingSpeakers,
                                            bool isComplete);
    const std::vector<float>& _tentativePredictionsUnlocked() const noexcept { return tentative_; }
    int64_t _numFinalizedFramesUnlocked() const noexcept { return finalizedCursorFrame_; }
    const SpeakerMap& _speakersUnlocked() const noexcept { return speakers_; }
    bool _hasSegmentsUnlocked() const;
    void _resetKeepingSpeakersWhereUnlocked(const std::function<bool(const DiarizerSpeaker&)>& keep);
    std::shared_ptr<DiarizerSpeaker> _upsertSpeakerUnlocked(std::optional<std::string> name, std::optional<int64_t> slot);
    void updateSegments(const std::vector<float>& predictions, bool isFinalized, bool addTrailingTentative,
                        std::vector<DiarizerSegment>& emittingFinalizedTo,
                        std::vector<DiarizerSegment>& emittingTentativeTo);
    void trimPredictions();
    void verifyPredictionCounts(const std::vector<float>& finalized, const std::vector<float>& tentative) const;

private:
    void emitLocked(int64_t slot, int64_t startFrame, int64_t endFrame, bool isFinalized, float activitySum,
                    int64_t activeFrameCount, std::vector<DiarizerSegment>& finalizedOut,
                    std::vector<DiarizerSegment>& tentativeOut);
    std::optional<int64_t> chooseSlotLocked(std::optional<int64_t> slot) const;
    void adoptScratches(std::vector<SegmentScratch> scratches);

    mutable std::mutex lock_;
    DiarizerTimelineConfig config_;
    SpeakerMap speakers_;
    std::vector<float> finalized_;
    std::vector<float> tentative_;
    int64_t finalizedCursorFrame_ = 0;
    std::vector<SegmentScratch> scratches_;
};

}  // namespace teglo
