#pragma once
// One occupied speaker slot of a diarizer timeline: its identity, optional name, slot, and its
// finalized and tentative segments. Every operation takes the speaker's own lock, so each is
// atomic with respect to the others; a timeline takes its lock before any speaker's.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/UUID.hpp"
#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerSegment.hpp"

namespace teglo {

class DiarizerSpeaker {
public:
    struct Snapshot {
        std::optional<std::string> name;
        int64_t index = 0;
        std::vector<DiarizerSegment> finalizedSegments;
        std::vector<DiarizerSegment> tentativeSegments;
    };

    DiarizerSpeaker(daxel::UUID id, int64_t index, std::optional<std::string> name = std::nullopt);
    /// A speaker with a fresh identifier and the snapshot's name, slot and segments.
    explicit DiarizerSpeaker(const Snapshot& snapshot);
    DiarizerSpeaker(const DiarizerSpeaker&) = delete;
    DiarizerSpeaker& operator=(const DiarizerSpeaker&) = delete;

    const daxel::UUID& id() const noexcept { return id_; }

    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    int64_t index() const;
    void setIndex(int64_t index);
    std::vector<DiarizerSegment> finalizedSegments() const;
    void setFinalizedSegments(std::vector<DiarizerSegment> segments);
    std::vector<DiarizerSegment> tentativeSegments() const;
    void setTentativeSegments(std::vector<DiarizerSegment> segments);

    /// The name, or "Speaker " and the slot.
    std::string description() const;
    bool hasSegments() const;
    int64_t segmentCount() const;
    int64_t finalizedSegmentCount() const;
    int64_t tentativeSegmentCount() const;
    /// The last tentative segment, else the last finalized one.
    std::optional<DiarizerSegment> lastSegment() const;
    float speechDuration() const;
    float finalizedSpeechDuration() const;
    float tentativeSpeechDuration() const;
    int64_t numSpeechFrames() const;
    int64_t numFinalizedSpeechFrames() const;
    int64_t numTentativeSpeechFrames() const;

    void rename(std::optional<std::string> name);
    void reassign(int64_t slot);
    /// Moves the tentative segments to the end of the finalized list; their flags stay.
    void finalize();
    void reset();
    /// Takes the snapshot's slot and segments, and its name unless `keepingName`.
    void rollback(const Snapshot& snapshot, bool keepingName);
    Snapshot takeSnapshot() const;
    void clearTentative(bool keepingCapacity);
    void appendTentative(DiarizerSegment segment);
    void appendFinalized(DiarizerSegment segment);
    /// Into the finalized or the tentative list by the segment's flag.
    void append(DiarizerSegment segment);
    std::optional<DiarizerSegment> popLastTentative();
    std::optional<DiarizerSegment> popLastFinalized();
    std::optional<DiarizerSegment> popLast(bool fromFinalized);
    /// The last tentative segment, else the last finalized one.
    std::optional<DiarizerSegment> popLast();
    /// Removes the segment `popLast()` would when `predicate` accepts it. The predicate runs
    /// under the speaker's lock; what it throws is passed on with the lists unchanged.
    std::optional<DiarizerSegment> popLastIf(const std::function<bool(const DiarizerSegment&)>& predicate);

private:
    const DiarizerSegment* candidateLocked() const;

    mutable std::mutex lock_;
    daxel::UUID id_;
    std::optional<std::string> name_;
    int64_t index_ = 0;
    std::vector<DiarizerSegment> finalized_;
    std::vector<DiarizerSegment> tentative_;
};

}  // namespace teglo
