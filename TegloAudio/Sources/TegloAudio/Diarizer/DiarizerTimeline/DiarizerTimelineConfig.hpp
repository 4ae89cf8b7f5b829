#pragma once
// Settings of a diarizer timeline: how many speaker slots a frame carries, how long a frame is,
// the onset and offset thresholds, pads and minimum durations (in frames, with seconds views),
// how many finalized frames are kept, and how activity values are averaged.

#include <cstdint>
#include <optional>

#include "DaxelCore/Support/Hashing.hpp"

namespace teglo {

enum class DiarizerActivityType { sigmoids, logits };

/// The function applied to every frame value added to a segment's activity: the value itself
/// for `sigmoids`; for `logits` ln(x / (1 - x)) of the value clamped into 0.000001...0.999999
/// (a NaN passes the clamp).
using DiarizerActivityFunction = float (*)(float);
DiarizerActivityFunction evaluationFunction(DiarizerActivityType type) noexcept;

struct DiarizerTimelineConfig {
    int64_t numSpeakers = 1;
    float frameDurationSeconds = 0.08f;
    /// A value strictly above this starts speech of a silent slot.
    float onsetThreshold = 0.5f;
    /// A speaking slot goes on while its value is at or above this.
    float offsetThreshold = 0.5f;
    int64_t onsetPadFrames = 0;
    int64_t offsetPadFrames = 0;
    int64_t minFramesOn = 0;
    int64_t minFramesOff = 0;
    /// Most finalized frames kept; none means no limit, 0 keeps none.
    std::optional<int64_t> maxStoredFrames;
    DiarizerActivityType activityType = DiarizerActivityType::sigmoids;
    /// Whether segments are kept in the timeline's speakers or only handed out in updates.
    bool storeSegments = true;

    bool operator==(const DiarizerTimelineConfig&) const = default;

    /// The frame-based settings; an absent speaker count is 1 and an absent frame duration 0.08 s.
    static DiarizerTimelineConfig frames(std::optional<int64_t> numSpeakers, std::optional<float> frameDurationSeconds,
                                         float onsetThreshold, float offsetThreshold, int64_t onsetPadFrames,
                                         int64_t offsetPadFrames, int64_t minFramesOn, int64_t minFramesOff,
                                         DiarizerActivityType activityType, std::optional<int64_t> maxStoredFrames,
                                         bool storeSegments);
    /// The same with the pads and minimum durations in seconds, each rounded to the nearest frame
    /// (halves away from zero). Throws std::invalid_argument when a quotient is not finite or
    /// does not fit 64 bits (a zero frame duration among them).
    static DiarizerTimelineConfig seconds(std::optional<int64_t> numSpeakers, std::optional<float> frameDurationSeconds,
                                          float onsetThreshold, float offsetThreshold, float onsetPadSeconds,
                                          float offsetPadSeconds, float minDurationOn, float minDurationOff,
                                          DiarizerActivityType activityType, std::optional<int64_t> maxStoredFrames,
                                          bool storeSegments);

    /// Thresholds 0.5 / 0.5, no pads or minima, no storage limit, sigmoids, segments stored.
    static DiarizerTimelineConfig makeDefault(int64_t numSpeakers, float frameDurationSeconds);
    /// Four slots of 0.08 s with the default settings.
    static const DiarizerTimelineConfig sortformerDefault;

    float onsetPadSeconds() const { return frameDurationSeconds * static_cast<float>(onsetPadFrames); }
    float offsetPadSeconds() const { return frameDurationSeconds * static_cast<float>(offsetPadFrames); }
    float minDurationOn() const { return frameDurationSeconds * static_cast<float>(minFramesOn); }
    float minDurationOff() const { return frameDurationSeconds * static_cast<float>(minFramesOff); }
    void setOnsetPadSeconds(float seconds);
    void setOffsetPadSeconds(float seconds);
    void setMinDurationOn(float seconds);
    void setMinDurationOff(float seconds);
};

/// `seconds / frameDurationSeconds` rounded to the nearest integer, halves away from zero.
/// Throws std::invalid_argument when the quotient is not finite or does not fit 64 bits.
int64_t framesForSeconds(float seconds, float frameDurationSeconds);

DAXEL_HASHABLE(DiarizerTimelineConfig, numSpeakers, frameDurationSeconds, onsetThreshold, offsetThreshold,
               onsetPadFrames, offsetPadFrames, minFramesOn, minFramesOff, maxStoredFrames, activityType, storeSegments)

}  // namespace teglo
