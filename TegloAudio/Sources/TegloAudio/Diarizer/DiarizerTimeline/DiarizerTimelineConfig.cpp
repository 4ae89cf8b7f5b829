#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimelineConfig.hpp"

#include <cmath>
#include <stdexcept>

namespace teglo {

namespace {
float sigmoidActivity(float value) { return value; }
float logitActivity(float value) {
    float x = value;
    if (x > 0.999999f) x = 0.999999f;
    else if (x <= 0.000001f) x = 0.000001f;
    return std::log(x / (1.0f - x));
}
}  // namespace

DiarizerActivityFunction evaluationFunction(DiarizerActivityType type) noexcept {
    return type == DiarizerActivityType::logits ? logitActivity : sigmoidActivity;
}

int64_t framesForSeconds(float seconds, float frameDurationSeconds) {
    const float quotient = seconds / frameDurationSeconds;
    const float rounded = std::round(quotient);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0f || rounded < -9223372036854775808.0f)
        throw std::invalid_argument("A duration of " + std::to_string(seconds) + " s is no whole number of " +
                                    std::to_string(frameDurationSeconds) + " s frames");
    return static_cast<int64_t>(rounded);
}

DiarizerTimelineConfig DiarizerTimelineConfig::frames(std::optional<int64_t> numSpeakers,
                                                      std::optional<float> frameDurationSeconds, float onsetThreshold,
                                                      float offsetThreshold, int64_t onsetPadFrames,
                                                      int64_t offsetPadFrames, int64_t minFramesOn,
                                                      int64_t minFramesOff, DiarizerActivityType activityType,
                                                      std::optional<int64_t> maxStoredFrames, bool storeSegments) {
    return {numSpeakers.value_or(1), frameDurationSeconds.value_or(0.08f), onsetThreshold, offsetThreshold,
            onsetPadFrames, offsetPadFrames, minFramesOn, minFramesOff, maxStoredFrames, activityType, storeSegments};
}

DiarizerTimelineConfig DiarizerTimelineConfig::seconds(std::optional<int64_t> numSpeakers,
                                                       std::optional<float> frameDurationSeconds, float onsetThreshold,
                                                       float offsetThreshold, float onsetPadSeconds,
                                                       float offsetPadSeconds, float minDurationOn,
                                                       float minDurationOff, DiarizerActivityType activityType,
                                                       std::optional<int64_t> maxStoredFrames, bool storeSegments) {
    const float frame = frameDurationSeconds.value_or(0.08f);
    return frames(numSpeakers, frame, onsetThreshold, offsetThreshold, framesForSeconds(onsetPadSeconds, frame),
                  framesForSeconds(offsetPadSeconds, frame), framesForSeconds(minDurationOn, frame),
                  framesForSeconds(minDurationOff, frame), activityType, maxStoredFrames, storeSegments);
}

DiarizerTimelineConfig DiarizerTimelineConfig::makeDefault(int64_t numSpeakers, float frameDurationSeconds) {
    DiarizerTimelineConfig config;
    config.numSpeakers = numSpeakers;
    config.frameDurationSeconds = frameDurationSeconds;
    return config;
}

const DiarizerTimelineConfig DiarizerTimelineConfig::sortformerDefault = DiarizerTimelineConfig::makeDefault(4, 0.08f);

void DiarizerTimelineConfig::setOnsetPadSeconds(float seconds) {
    onsetPadFrames = framesForSeconds(seconds, frameDurationSeconds);
}
void DiarizerTimelineConfig::setOffsetPadSeconds(float seconds) {
    offsetPadFrames = framesForSeconds(seconds, frameDurationSeconds);
}
void DiarizerTimelineConfig::setMinDurationOn(float seconds) { minFramesOn = framesForSeconds(seconds, frameDurationSeconds); }
void DiarizerTimelineConfig::setMinDurationOff(float seconds) {
    minFramesOff = framesForSeconds(seconds, frameDurationSeconds);
}

}  // namespace teglo
