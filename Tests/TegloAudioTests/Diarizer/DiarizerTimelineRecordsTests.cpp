#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerSegment.hpp"
#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerSpeaker.hpp"
#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimelineConfig.hpp"

namespace teglo {
namespace {

using Activity = DiarizerActivityType;

TEST(DiarizerTimelineRecords, ConfigConstructorsPresetsAndSecondsViews) {
    const auto plain = DiarizerTimelineConfig::frames(std::nullopt, std::nullopt, 0.4f, 0.3f, 1, 2, 3, 4,
                                                      Activity::logits, 9, false);
    EXPECT_EQ(plain.numSpeakers, 1);
    EXPECT_FLOAT_EQ(plain.frameDurationSeconds, 0.08f);
    EXPECT_EQ((std::tuple{plain.onsetPadFrames, plain.offsetPadFrames, plain.minFramesOn, plain.minFramesOff}),
              (std::tuple{1, 2, 3, 4}));
    EXPECT_EQ(plain.maxStoredFrames, 9);
    EXPECT_FALSE(plain.storeSegments);

    const auto& sortformer = DiarizerTimelineConfig::sortformerDefault;
    EXPECT_EQ(sortformer, DiarizerTimelineConfig::makeDefault(4, 0.08f));
    EXPECT_EQ(sortformer.numSpeakers, 4);
    EXPECT_EQ(sortformer.onsetThreshold, 0.5f);
    EXPECT_EQ(sortformer.offsetThreshold, 0.5f);
    EXPECT_EQ(sortformer.onsetPadFrames + sortformer.offsetPadFrames + sortformer.minFramesOn + sortformer.minFramesOff, 0);
    EXPECT_FALSE(sortformer.maxStoredFrames);
    EXPECT_EQ(sortformer.activityType, Activity::sigmoids);
    EXPECT_TRUE(sortformer.storeSegments);

    // Seconds round to the nearest frame, halves away from zero.
    const std::pair<float, int64_t> rows[] = {{0.04f, 1}, {0.12f, 2}, {0.2f, 3}, {1.0f, 13}, {0.0f, 0}, {-0.04f, -1}};
    for (const auto& [seconds, frames] : rows) {
        DiarizerTimelineConfig config;
        config.setMinDurationOn(seconds);
        config.setMinDurationOff(seconds);
        config.setOnsetPadSeconds(seconds);
        config.setOffsetPadSeconds(seconds);
        EXPECT_EQ((std::tuple{config.minFramesOn, config.minFramesOff, config.onsetPadFrames, config.offsetPadFrames}),
                  (std::tuple{frames, frames, frames, frames}))
            << seconds;
        EXPECT_FLOAT_EQ(config.minDurationOn(), 0.08f * static_cast<float>(frames));
    }
    const auto bySeconds = DiarizerTimelineConfig::seconds(2, std::nullopt, 0.5f, 0.5f, 0.04f, 0.12f, 0.2f, 1.0f,
                                                           Activity::sigmoids, std::nullopt, true);
    EXPECT_EQ((std::tuple{bySeconds.onsetPadFrames, bySeconds.offsetPadFrames, bySeconds.minFramesOn, bySeconds.minFramesOff}),
              (std::tuple{1, 2, 3, 13}));
    EXPECT_THROW(DiarizerTimelineConfig::seconds(1, 0.0f, 0.5f, 0.5f, 0.1f, 0, 0, 0, Activity::sigmoids, std::nullopt, true),
                 std::invalid_argument);
    DiarizerTimelineConfig huge;
    EXPECT_THROW(huge.setMinDurationOff(std::numeric_limits<float>::infinity()), std::invalid_argument);
}

TEST(DiarizerTimelineRecords, ActivityEvaluation) {
    const auto sigmoid = evaluationFunction(Activity::sigmoids);
    const auto logit = evaluationFunction(Activity::logits);
    EXPECT_EQ(sigmoid(0.73f), 0.73f);
    EXPECT_EQ(sigmoid(-4.0f), -4.0f);
    EXPECT_FLOAT_EQ(logit(1.0f), std::log(0.999999f / (1.0f - 0.999999f)));
    EXPECT_FLOAT_EQ(logit(0.0f), std::log(0.000001f / (1.0f - 0.000001f)));
    EXPECT_FLOAT_EQ(logit(0.5f), 0.0f);
    EXPECT_TRUE(std::isnan(logit(std::numeric_limits<float>::quiet_NaN())));
}

TEST(DiarizerTimelineRecords, SegmentValuesOverlapAbsorbAndOrder) {
    const DiarizerSegment segment(3, 10, 20, true, 0.08f, 0.5f);
    EXPECT_EQ(segment.speakerLabel(), "Speaker 3");
    EXPECT_EQ(segment.length(), 10);
    EXPECT_FLOAT_EQ(segment.startTime(), 0.8f);
    EXPECT_FLOAT_EQ(segment.endTime(), 1.6f);
    EXPECT_FLOAT_EQ(segment.duration(), 0.8f);

    EXPECT_TRUE(segment.overlaps(DiarizerSegment(0, 20, 30, true, 0.08f, 0)));
    EXPECT_FALSE(segment.overlaps(DiarizerSegment(0, 21, 30, true, 0.08f, 0)));
    EXPECT_TRUE(DiarizerSegment(0, 0, 10, true, 0.08f, 0).overlaps(segment));

    DiarizerSegment later(1, 10, 30, true, 0.08f, 0.5f);
    later.absorb(DiarizerSegment(1, 0, 10, false, 0.08f, 1.0f));
    EXPECT_EQ((std::pair{later.startFrame, later.endFrame}), (std::pair<int64_t, int64_t>{0, 30}));
    EXPECT_FLOAT_EQ(later.activity, (0.5f * 20 + 1.0f * 10) / 30);
    EXPECT_TRUE(later.isFinalized);
    DiarizerSegment empty(0, 5, 5, true, 0.08f, 0.9f);
    empty.absorb(DiarizerSegment(0, 7, 7, true, 0.08f, 0.9f));
    EXPECT_EQ(empty.activity, 0.0f);
    EXPECT_EQ((std::pair{empty.startFrame, empty.endFrame}), (std::pair<int64_t, int64_t>{5, 7}));

    // Equality ignores identity, flag and activity; order is start, end, slot.
    const DiarizerSegment twin(3, 10, 20, false, 0.04f, 0.1f);
    EXPECT_NE(twin.id(), segment.id());
    EXPECT_EQ(twin, segment);
    EXPECT_LT(DiarizerSegment(0, 9, 40, true, 0.08f, 0), segment);
    EXPECT_LT(DiarizerSegment(3, 10, 19, true, 0.08f, 0), segment);
    EXPECT_LT(DiarizerSegment(2, 10, 20, true, 0.08f, 0), segment);

    const auto timed = DiarizerSegment::fromTimes(0, 0.04f, 0.2f, true, 0.08f, 1);
    EXPECT_EQ((std::pair{timed.startFrame, timed.endFrame}), (std::pair<int64_t, int64_t>{1, 3}));
    EXPECT_THROW(DiarizerSegment::fromTimes(0, 0.1f, 0.2f, true, 0.0f, 1), std::invalid_argument);
}

TEST(DiarizerTimelineRecords, ChunkResultLookupsAndErrors) {
    const DiarizerChunkResult chunk(5, {0.1f, 0.2f, 0.3f, 0.4f}, 2, {0.9f, 0.8f}, 1);
    EXPECT_EQ(chunk.tentativeStartFrame(), 7);
    EXPECT_FLOAT_EQ(chunk.probability(1, 1, 2), 0.4f);
    EXPECT_FLOAT_EQ(chunk.tentativeProbability(0, 0, 2), 0.9f);
    // Out of the chunk, before it and beyond the slots: 0, never an error.
    const std::tuple<int64_t, int64_t, bool> outside[] = {{0, 2, false}, {2, 0, false}, {-1, 0, false}, {0, -1, false},
                                                          {0, 1, true},  {2, 0, true},  {-1, 0, true},  {0, -1, true}};
    for (const auto& [speaker, frame, tentative] : outside) {
        const float value = tentative ? chunk.tentativeProbability(speaker, frame, 2) : chunk.probability(speaker, frame, 2);
        EXPECT_EQ(value, 0.0f) << speaker << "," << frame << (tentative ? " tentative" : "");
    }

    EXPECT_STREQ(DiarizerTimelineError::misalignedFinalizedPredictions(7, 4).what(),
                 "The number of finalized predictions (7) isn't a multiple of the speaker count (4).");
    EXPECT_STREQ(DiarizerTimelineError::misalignedTentativePredictions(6, 4).what(),
                 "The number of tentative predictions (6) isn't a multiple of the speaker count (4).");
}

TEST(DiarizerTimelineRecords, SpeakerListsAndPops) {
    DiarizerSpeaker speaker(daxel::UUID::make(), 2);
    EXPECT_EQ(speaker.description(), "Speaker 2");
    EXPECT_FALSE(speaker.hasSegments());
    EXPECT_FALSE(speaker.popLast());
    speaker.append(DiarizerSegment(2, 0, 10, true, 0.08f, 1));
    speaker.append(DiarizerSegment(2, 20, 25, false, 0.08f, 1));
    speaker.appendFinalized(DiarizerSegment(2, 12, 14, false, 0.08f, 1));
    EXPECT_EQ((std::tuple{speaker.segmentCount(), speaker.finalizedSegmentCount(), speaker.tentativeSegmentCount()}),
              (std::tuple{3, 2, 1}));
    EXPECT_EQ((std::tuple{speaker.numSpeechFrames(), speaker.numFinalizedSpeechFrames(), speaker.numTentativeSpeechFrames()}),
              (std::tuple{17, 12, 5}));
    EXPECT_FLOAT_EQ(speaker.speechDuration(), 0.08f * 12 + 0.08f * 5);
    EXPECT_EQ(speaker.lastSegment()->startFrame, 20);

    // popLast(if:) tests the last tentative segment first and leaves everything when refused.
    EXPECT_FALSE(speaker.popLastIf([](const DiarizerSegment& s) { return s.isFinalized; }));
    EXPECT_EQ(speaker.segmentCount(), 3);
    EXPECT_THROW(speaker.popLastIf([](const DiarizerSegment&) -> bool { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_EQ(speaker.segmentCount(), 3);
    EXPECT_EQ(speaker.popLastIf([](const DiarizerSegment& s) { return s.startFrame == 20; })->startFrame, 20);
    // With no tentative segment it tests the last finalized one.
    EXPECT_EQ(speaker.popLastIf([](const DiarizerSegment& s) { return s.startFrame == 12; })->endFrame, 14);
    EXPECT_EQ(speaker.segmentCount(), 1);

    speaker.appendTentative(DiarizerSegment(2, 30, 31, true, 0.08f, 1));
    speaker.appendTentative(DiarizerSegment(2, 40, 41, false, 0.08f, 1));
    speaker.finalize();
    const auto finalized = speaker.finalizedSegments();
    ASSERT_EQ(finalized.size(), 3u);
    EXPECT_TRUE(finalized[1].isFinalized);
    EXPECT_FALSE(finalized[2].isFinalized) << "moved segments keep their flag";
    EXPECT_EQ(speaker.tentativeSegmentCount(), 0);
    EXPECT_EQ(speaker.popLast(false), std::nullopt);
    EXPECT_EQ(speaker.popLast(true)->startFrame, 40);

    speaker.rename("Ada");
    const auto snapshot = speaker.takeSnapshot();
    const DiarizerSpeaker copy(snapshot);
    EXPECT_NE(copy.id(), speaker.id());
    EXPECT_EQ(copy.name(), "Ada");
    EXPECT_EQ(copy.index(), 2);
    EXPECT_EQ(copy.finalizedSegments(), snapshot.finalizedSegments);

    speaker.rename(std::nullopt);
    speaker.reassign(1);
    speaker.reset();
    speaker.rollback(snapshot, true);
    EXPECT_EQ(speaker.name(), std::nullopt);
    EXPECT_EQ(speaker.index(), 2);
    EXPECT_EQ(speaker.finalizedSegmentCount(), 2);
    speaker.rollback(snapshot, false);
    EXPECT_EQ(speaker.description(), "Ada");
}

}  // namespace
}  // namespace teglo
