#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerSegment.hpp"

#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimelineConfig.hpp"

namespace teglo {

DiarizerSegment::DiarizerSegment(int64_t speakerIndex, int64_t startFrame, int64_t endFrame, bool finalized,
                                 float frameDurationSeconds, float activity)
    : speakerIndex(speakerIndex), startFrame(startFrame), endFrame(endFrame), isFinalized(finalized),
      activity(activity), id_(daxel::UUID::make()), frameDurationSeconds_(frameDurationSeconds) {}

DiarizerSegment DiarizerSegment::fromTimes(int64_t speakerIndex, float startTime, float endTime, bool finalized,
                                           float frameDurationSeconds, float activity) {
    return DiarizerSegment(speakerIndex, framesForSeconds(startTime, frameDurationSeconds),
                           framesForSeconds(endTime, frameDurationSeconds), finalized, frameDurationSeconds, activity);
}

void DiarizerSegment::absorb(const DiarizerSegment& other) {
    const int64_t a = length();
    const int64_t b = other.length();
    const float total = static_cast<float>(a) + static_cast<float>(b);
    activity = total > 0 ? (activity * static_cast<float>(a) + other.activity * static_cast<float>(b)) / total : 0.0f;
    startFrame = std::min(startFrame, other.startFrame);
    endFrame = std::max(endFrame, other.endFrame);
}

namespace {
float chunkValue(const std::vector<float>& values, int64_t count, int64_t speaker, int64_t frame, int64_t numSpeakers) {
    if (frame < 0 || speaker < 0 || frame >= count || speaker >= numSpeakers) return 0.0f;
    const int64_t position = frame * numSpeakers + speaker;
    if (position >= static_cast<int64_t>(values.size())) return 0.0f;
    return values[static_cast<size_t>(position)];
}
}  // namespace

float DiarizerChunkResult::probability(int64_t speaker, int64_t frame, int64_t numSpeakers) const {
    return chunkValue(finalizedPredictions, finalizedFrameCount, speaker, frame, numSpeakers);
}

float DiarizerChunkResult::tentativeProbability(int64_t speaker, int64_t frame, int64_t numSpeakers) const {
    return chunkValue(tentativePredictions, tentativeFrameCount, speaker, frame, numSpeakers);
}

DiarizerTimelineError::DiarizerTimelineError(Kind kind, int64_t count, int64_t numSpeakers)
    : kind_(kind), count_(count), numSpeakers_(numSpeakers) {
    const char* which = kind == Kind::misalignedFinalizedPredictions ? "finalized" : "tentative";
    description_ = std::string("The number of ") + which + " predictions (" + std::to_string(count) +
                   ") isn't a multiple of the speaker count (" + std::to_string(numSpeakers) + ").";
}

}  // namespace teglo
