#pragma once
// What a diarizer timeline takes and gives: one speech segment of a speaker slot in frames,
// the finalized and tentative frame activities of one chunk, the segments one chunk produced,
// and the error raised for prediction lists that do not split into whole frames.

#include <algorithm>
#include <compare>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "DaxelCore/Support/UUID.hpp"

namespace teglo {

struct DiarizerSegment {
    int64_t speakerIndex = 0;
    /// First frame, inclusive.
    int64_t startFrame = 0;
    /// End frame, exclusive.
    int64_t endFrame = 0;
    bool isFinalized = false;
    /// Mean evaluated activity of the frames that formed the segment.
    float activity = 0;

    DiarizerSegment(int64_t speakerIndex, int64_t startFrame, int64_t endFrame, bool finalized,
                    float frameDurationSeconds, float activity);
    /// The times divided by the frame duration, rounded to the nearest frame (halves away from
    /// zero); throws std::invalid_argument when a quotient is not finite or does not fit 64 bits.
    static DiarizerSegment fromTimes(int64_t speakerIndex, float startTime, float endTime, bool finalized,
                                     float frameDurationSeconds, float activity);

    const daxel::UUID& id() const noexcept { return id_; }
    float frameDurationSeconds() const noexcept { return frameDurationSeconds_; }
    float startTime() const { return frameDurationSeconds_ * static_cast<float>(startFrame); }
    float endTime() const { return frameDurationSeconds_ * static_cast<float>(endFrame); }
    float duration() const { return frameDurationSeconds_ * static_cast<float>(endFrame - startFrame); }
    int64_t length() const { return endFrame - startFrame; }
    /// "Speaker " and the slot.
    std::string speakerLabel() const { return "Speaker " + std::to_string(speakerIndex); }

    /// Touching segments overlap: both ends are compared inclusively.
    bool overlaps(const DiarizerSegment& other) const {
        return endFrame >= other.startFrame && other.endFrame >= startFrame;
    }
    /// Takes in the other segment: the activity becomes the length-weighted mean (0 when both
    /// are empty) and the frames the union of the two spans.
    void absorb(const DiarizerSegment& other);
    void extendEnd(int64_t frame) { endFrame = std::max(endFrame, frame); }
    void extendStart(int64_t frame) { startFrame = std::min(startFrame, frame); }

    /// Segments are the same when they cover the same frames of the same slot; the identifier,
    /// flag, frame duration and activity do not count. They sort by start, end, then slot.
    friend bool operator==(const DiarizerSegment& a, const DiarizerSegment& b) {
        return a.startFrame == b.startFrame && a.endFrame == b.endFrame && a.speakerIndex == b.speakerIndex;
    }
    friend std::strong_ordering operator<=>(const DiarizerSegment& a, const DiarizerSegment& b) {
        if (auto c = a.startFrame <=> b.startFrame; c != 0) return c;
        if (auto c = a.endFrame <=> b.endFrame; c != 0) return c;
        return a.speakerIndex <=> b.speakerIndex;
    }

private:
    daxel::UUID id_;
    float frameDurationSeconds_ = 0.08f;
};

/// One step of a diarizer: finalized frames (never revised) followed by tentative ones (replaced
/// by the next step), frame-major with one value per speaker slot.
struct DiarizerChunkResult {
    std::vector<float> finalizedPredictions;
    int64_t finalizedFrameCount = 0;
    /// Absolute index of the first finalized frame.
    int64_t startFrame = 0;
    std::vector<float> tentativePredictions;
    int64_t tentativeFrameCount = 0;

    DiarizerChunkResult() = default;
    DiarizerChunkResult(int64_t startFrame, std::vector<float> finalizedPredictions, int64_t finalizedFrameCount,
                        std::vector<float> tentativePredictions, int64_t tentativeFrameCount)
        : finalizedPredictions(std::move(finalizedPredictions)), finalizedFrameCount(finalizedFrameCount),
          startFrame(startFrame), tentativePredictions(std::move(tentativePredictions)),
          tentativeFrameCount(tentativeFrameCount) {}

    bool operator==(const DiarizerChunkResult&) const = default;

    int64_t tentativeStartFrame() const { return startFrame + finalizedFrameCount; }
    /// The value of `speaker` in finalized frame `frame` of this chunk; 0 outside the chunk's
    /// frames or slots (negative indices included).
    float probability(int64_t speaker, int64_t frame, int64_t numSpeakers) const;
    /// The same over the tentative frames, `frame` counting from the first tentative frame.
    float tentativeProbability(int64_t speaker, int64_t frame, int64_t numSpeakers) const;
};

struct DiarizerTimelineUpdate {
    std::vector<DiarizerSegment> finalizedSegments;
    std::vector<DiarizerSegment> tentativeSegments;
    DiarizerChunkResult chunkResult;
};

class DiarizerTimelineError : public std::exception {
public:
    enum class Kind { misalignedFinalizedPredictions, misalignedTentativePredictions };

    DiarizerTimelineError(Kind kind, int64_t count, int64_t numSpeakers);
    static DiarizerTimelineError misalignedFinalizedPredictions(int64_t count, int64_t numSpeakers) {
        return {Kind::misalignedFinalizedPredictions, count, numSpeakers};
    }
    static DiarizerTimelineError misalignedTentativePredictions(int64_t count, int64_t numSpeakers) {
        return {Kind::misalignedTentativePredictions, count, numSpeakers};
    }

    Kind kind() const noexcept { return kind_; }
    int64_t count() const noexcept { return count_; }
    int64_t numSpeakers() const noexcept { return numSpeakers_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    int64_t count_;
    int64_t numSpeakers_;
    std::string description_;
};

}  // namespace teglo
