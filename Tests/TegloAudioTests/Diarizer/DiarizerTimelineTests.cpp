#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimeline.hpp"

namespace teglo {
namespace {

using TimelineSpan = std::tuple<int64_t, int64_t, int64_t>;  // slot, start, end

std::vector<TimelineSpan> timelineSpans(const std::vector<DiarizerSegment>& segments) {
    std::vector<TimelineSpan> out;
    for (const auto& s : segments) out.emplace_back(s.speakerIndex, s.startFrame, s.endFrame);
    return out;
}

DiarizerTimelineConfig oneSlotConfig(int64_t onsetPad = 0, int64_t offsetPad = 0, int64_t minOn = 0, int64_t minOff = 0) {
    auto config = DiarizerTimelineConfig::makeDefault(1, 0.08f);
    config.onsetPadFrames = onsetPad;
    config.offsetPadFrames = offsetPad;
    config.minFramesOn = minOn;
    config.minFramesOff = minOff;
    return config;
}

std::vector<float> repeatedValues(std::initializer_list<std::pair<int, float>> stretches) {
    std::vector<float> out;
    for (const auto& [count, value] : stretches) out.insert(out.end(), static_cast<size_t>(count), value);
    return out;
}

TEST(DiarizerTimeline, SegmentScanOfOneFinalizedBlock) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        DiarizerTimelineConfig config;
        std::vector<float> values;
        std::vector<TimelineSpan> finalized;
        std::vector<TimelineSpan> tentative;  // pending or open runs at the block's end
    };
    const Case cases[] = {
        {"thresholds", oneSlotConfig(), {0.2f, 0.7f, 0.8f, 0.3f}, {{0, 1, 3}}, {}},
        {"exactly the thresholds neither start nor end a run", oneSlotConfig(), {0.5f, 0.7f, 0.5f, 0.5f, 0.2f}, {{0, 1, 4}}, {}},
        {"NaN ends a run and never starts one", oneSlotConfig(), {0.9f, nan, 0.9f, 0.9f, nan, nan, 0.1f}, {{0, 0, 1}, {0, 2, 4}}, {}},
        {"short run dropped", oneSlotConfig(0, 0, 3), {0.9f, 0.9f, 0.1f, 0.9f, 0.9f, 0.9f, 0.1f}, {{0, 3, 6}}, {}},
        {"gap of minFramesOff merges", oneSlotConfig(0, 0, 0, 2), repeatedValues({{4, 0.9f}, {2, 0.1f}, {3, 0.9f}, {10, 0.1f}}), {{0, 0, 9}}, {}},
        {"a wider gap keeps two", oneSlotConfig(0, 0, 0, 2), repeatedValues({{4, 0.9f}, {3, 0.1f}, {3, 0.9f}, {10, 0.1f}}), {{0, 0, 4}, {0, 7, 10}}, {}},
        {"onset pad before frame 0", oneSlotConfig(2), {0.1f, 0.9f, 0.9f, 0.1f, 0.1f, 0.1f}, {{0, -1, 3}}, {}},
        {"offset pad", oneSlotConfig(0, 2), {0.9f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {{0, 0, 4}}, {}},
        {"held at the block end", oneSlotConfig(0, 0, 0, 3), {0.9f, 0.9f, 0.1f, 0.1f}, {}, {{0, 0, 2}}},
        {"open run stays open", oneSlotConfig(), {0.1f, 0.9f, 0.9f}, {}, {{0, 1, 3}}},
        {"dropped run gives the pending segment back", oneSlotConfig(0, 0, 2, 3),
         repeatedValues({{3, 0.9f}, {2, 0.1f}, {1, 0.9f}, {1, 0.1f}}), {{0, 0, 3}}, {}},
    };
    for (const auto& c : cases) {
        DiarizerTimeline timeline(c.config);
        const auto update = timeline.addPredictions(c.values, {});
        EXPECT_EQ(timelineSpans(update.finalizedSegments), c.finalized) << c.name;
        EXPECT_EQ(timelineSpans(update.tentativeSegments), c.tentative) << c.name;
        EXPECT_EQ(timeline.numFinalizedFrames(), static_cast<int64_t>(c.values.size())) << c.name;
    }
}

TEST(DiarizerTimeline, ActivityAveragesTheKeptRunFrames) {
    DiarizerTimeline timeline(oneSlotConfig(0, 0, 0, 2));
    const auto update = timeline.addPredictions(repeatedValues({{4, 0.9f}, {2, 0.1f}, {3, 0.6f}, {10, 0.1f}}), {});
    ASSERT_EQ(update.finalizedSegments.size(), 1u);
    EXPECT_FLOAT_EQ(update.finalizedSegments[0].activity, (4 * 0.9f + 3 * 0.6f) / 7);

    DiarizerTimeline simple(oneSlotConfig());
    EXPECT_FLOAT_EQ(simple.addPredictions({0.2f, 0.7f, 0.8f, 0.3f}, {}).finalizedSegments.at(0).activity, 0.75f);

    auto logits = oneSlotConfig();
    logits.activityType = DiarizerActivityType::logits;
    DiarizerTimeline logit(logits);
    const float a = std::log(0.7f / 0.3f), b = std::log(0.8f / (1 - 0.8f));
    EXPECT_NEAR(logit.addPredictions({0.2f, 0.7f, 0.8f, 0.3f}, {}).finalizedSegments.at(0).activity, (a + b) / 2, 1e-5);
}

TEST(DiarizerTimeline, TentativeFramesAreRescannedAndReplaced) {
    DiarizerTimeline timeline(oneSlotConfig());
    auto first = timeline.addPredictions({}, {0.2f, 0.7f, 0.8f, 0.3f});
    EXPECT_TRUE(first.finalizedSegments.empty());
    EXPECT_EQ(timelineSpans(first.tentativeSegments), (std::vector<TimelineSpan>{{0, 1, 3}}));
    EXPECT_FALSE(first.tentativeSegments[0].isFinalized);
    EXPECT_EQ(timeline.speakers().at(0)->tentativeSegmentCount(), 1);

    // The next chunk replaces the tentative segment; a run open at the end trails to blockEnd.
    auto second = timeline.addPredictions({0.1f, 0.9f}, {0.9f, 0.9f});
    EXPECT_EQ(timelineSpans(second.tentativeSegments), (std::vector<TimelineSpan>{{0, 1, 4}}));
    EXPECT_EQ(timeline.speakers().at(0)->tentativeSegments(), second.tentativeSegments);
    EXPECT_EQ(timeline.numFinalizedFrames(), 2);
    EXPECT_EQ(timeline.numTentativeFrames(), 2);
    EXPECT_EQ(timeline.numFrames(), 4);
    EXPECT_FLOAT_EQ(timeline.duration(), 0.32f);

    // An empty chunk still emits the open run as a trailing tentative segment.
    auto empty = timeline.addPredictions({}, {});
    EXPECT_EQ(timelineSpans(empty.tentativeSegments), (std::vector<TimelineSpan>{{0, 1, 2}}));

    // A trailing run shorter than minFramesOn is not shown; the pending segment before it is.
    DiarizerTimeline held(oneSlotConfig(0, 0, 2, 3));
    auto update = held.addPredictions(repeatedValues({{3, 0.9f}, {2, 0.1f}}), {0.9f});
    EXPECT_EQ(timelineSpans(update.tentativeSegments), (std::vector<TimelineSpan>{{0, 0, 3}}));
    update = held.addPredictions({}, {0.9f, 0.9f});
    EXPECT_EQ(timelineSpans(update.tentativeSegments), (std::vector<TimelineSpan>{{0, 0, 7}}));
}

TEST(DiarizerTimeline, HeldSegmentIsFinalizedLaterOrWhenAFarRunStarts) {
    DiarizerTimeline timeline(oneSlotConfig(0, 0, 0, 3));
    auto update = timeline.addPredictions({0.9f, 0.9f, 0.1f, 0.1f}, {0.1f, 0.1f});
    EXPECT_TRUE(update.finalizedSegments.empty());
    EXPECT_EQ(timelineSpans(update.tentativeSegments), (std::vector<TimelineSpan>{{0, 0, 2}}));
    // Block end 6, hold limit 3: [0, 2) can no longer be joined.
    update = timeline.addPredictions({0.1f, 0.1f}, {});
    EXPECT_EQ(timelineSpans(update.finalizedSegments), (std::vector<TimelineSpan>{{0, 0, 2}}));
    EXPECT_TRUE(update.finalizedSegments[0].isFinalized);

    DiarizerTimeline far(oneSlotConfig(0, 0, 0, 3));
    far.addPredictions({0.9f, 0.9f, 0.1f}, {});
    update = far.addPredictions({0.1f, 0.1f, 0.1f, 0.9f}, {});
    EXPECT_EQ(timelineSpans(update.finalizedSegments), (std::vector<TimelineSpan>{{0, 0, 2}}));
}

TEST(DiarizerTimeline, ChunkedFramesGiveTheSegmentsOfOneBlock) {
    // Two slots, pads and minima: whatever the chunking, the finalized segments are the same.
    auto config = DiarizerTimelineConfig::makeDefault(2, 0.08f);
    config.onsetPadFrames = 1;
    config.offsetPadFrames = 1;
    config.minFramesOn = 2;
    config.minFramesOff = 2;
    std::vector<float> values;
    for (int f = 0; f < 120; ++f) {
        values.push_back(std::sin(f * 0.37f) > 0.2f ? 0.9f : 0.1f);
        values.push_back((f / 7) % 3 == 0 ? 0.8f : (f % 11 == 0 ? 0.6f : 0.2f));
    }
    const DiarizerTimeline whole(values, config, true);
    std::vector<DiarizerSegment> expected;
    for (const auto& [slot, speaker] : whole.speakers())
        for (const auto& s : speaker->finalizedSegments()) expected.push_back(s);
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 10u);

    for (size_t chunk : {1u, 3u, 13u}) {
        DiarizerTimeline streamed(config);
        std::vector<DiarizerSegment> got;
        for (size_t f = 0; f < values.size() / 2; f += chunk) {
            const size_t end = std::min(values.size() / 2, f + chunk);
            const std::vector<float> finalized(values.begin() + 2 * f, values.begin() + 2 * end);
            const std::vector<float> lookahead(values.begin() + 2 * end, values.begin() + 2 * std::min(values.size() / 2, end + 4));
            const auto update = streamed.addPredictions(finalized, lookahead);
            got.insert(got.end(), update.finalizedSegments.begin(), update.finalizedSegments.end());
        }
        streamed.finalize();
        for (const auto& [slot, speaker] : streamed.speakers())
            for (const auto& s : speaker->finalizedSegments())
                if (!s.isFinalized) got.push_back(s);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(timelineSpans(got), timelineSpans(expected)) << "chunks of " << chunk;
    }
}

TEST(DiarizerTimeline, StoredPredictionsLookupsAndTrim) {
    auto config = DiarizerTimelineConfig::makeDefault(4, 0.08f);
    config.maxStoredFrames = 10;
    DiarizerTimeline timeline(config);
    std::vector<float> finalized;
    for (int f = 0; f < 12; ++f)
        for (int s = 0; s < 4; ++s) finalized.push_back(static_cast<float>(f) + s * 0.1f);
    timeline.addPredictions(finalized, {0.5f, 0.6f, 0.7f, 0.8f});
    EXPECT_EQ(timeline.finalizedPredictions().size(), 40u);
    EXPECT_FLOAT_EQ(timeline.probability(2, 11), 11.2f);
    EXPECT_FLOAT_EQ(timeline.probability(0, 2), 2.0f);
    const int64_t missing[][2] = {{0, 1}, {0, 12}, {4, 5}, {-1, 5}};
    for (const auto& m : missing) EXPECT_TRUE(std::isnan(timeline.probability(m[0], m[1]))) << m[0] << "," << m[1];
    EXPECT_FLOAT_EQ(timeline.tentativeProbability(3, 12), 0.8f);
    EXPECT_TRUE(std::isnan(timeline.tentativeProbability(0, 11)));
    EXPECT_TRUE(std::isnan(timeline.tentativeProbability(0, 13)));

    config.maxStoredFrames = 0;
    DiarizerTimeline none(config);
    none.addPredictions(finalized, {0.5f, 0.6f, 0.7f, 0.8f});
    EXPECT_TRUE(none.finalizedPredictions().empty());
    EXPECT_EQ(none.numFinalizedFrames(), 12);
    EXPECT_TRUE(std::isnan(none.probability(0, 11)));
    none.finalize();
    EXPECT_TRUE(none.finalizedPredictions().empty());
    EXPECT_EQ(none.numFinalizedFrames(), 13);
}

TEST(DiarizerTimeline, MisalignedPredictionsChangeNothing) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::sortformerDefault);
    timeline.addPredictions({0.9f, 0, 0, 0}, {0.9f, 0, 0, 0});
    const auto before = timeline.takeSnapshot();
    try {
        timeline.addPredictions(std::vector<float>(7, 0.9f), {});
        FAIL();
    } catch (const DiarizerTimelineError& e) {
        EXPECT_EQ(e.kind(), DiarizerTimelineError::Kind::misalignedFinalizedPredictions);
        EXPECT_STREQ(e.what(), "The number of finalized predictions (7) isn't a multiple of the speaker count (4).");
    }
    try {
        timeline.rebuild(std::vector<float>(8, 0.9f), std::vector<float>(6, 0.9f), false, true);
        FAIL();
    } catch (const DiarizerTimelineError& e) {
        EXPECT_STREQ(e.what(), "The number of tentative predictions (6) isn't a multiple of the speaker count (4).");
    }
    EXPECT_THROW(DiarizerTimeline(std::vector<float>(5, 0.1f), DiarizerTimelineConfig::sortformerDefault, true),
                 DiarizerTimelineError);
    EXPECT_EQ(timeline.finalizedPredictions(), before.finalizedPredictions);
    EXPECT_EQ(timeline.tentativePredictions(), before.tentativePredictions);
    EXPECT_EQ(timeline.numFinalizedFrames(), 1);
    EXPECT_EQ(timeline.speakers().at(0)->tentativeSegmentCount(), 1);
}

TEST(DiarizerTimeline, RefusesConfigurationsWithoutSlots) {
    for (int64_t n : {0, -1}) {
        EXPECT_THROW(DiarizerTimeline(DiarizerTimelineConfig::makeDefault(n, 0.08f)), std::invalid_argument) << n;
        EXPECT_THROW(DiarizerTimeline(std::vector<float>{}, DiarizerTimelineConfig::makeDefault(n, 0.08f), false),
                     std::invalid_argument);
        EXPECT_THROW(DiarizerTimeline(DiarizerTimeline::Snapshot{}, DiarizerTimelineConfig::makeDefault(n, 0.08f)),
                     std::invalid_argument);
    }
}

TEST(DiarizerTimeline, StoreSegmentsFalseCreatesNoSpeakers) {
    auto config = oneSlotConfig();
    config.storeSegments = false;
    DiarizerTimeline timeline(config);
    const auto update = timeline.addPredictions({0.2f, 0.7f, 0.8f, 0.3f}, {0.9f});
    EXPECT_EQ(update.finalizedSegments.size(), 1u);
    EXPECT_EQ(update.tentativeSegments.size(), 1u);
    EXPECT_TRUE(timeline.speakers().empty());
    EXPECT_FALSE(timeline.hasSegments());
}

TEST(DiarizerTimeline, FinalizeResetAndRebuild) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::makeDefault(2, 0.08f));
    timeline.addPredictions({0.9f, 0.1f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.1f, 0.9f, 0.1f, 0.1f});
    timeline.finalize();
    EXPECT_EQ(timeline.numFinalizedFrames(), 5);
    EXPECT_EQ(timeline.numTentativeFrames(), 0);
    EXPECT_EQ(timeline.finalizedPredictions().size(), 10u);
    const auto moved = timeline.speakers().at(1)->finalizedSegments();
    ASSERT_EQ(timelineSpans(moved), (std::vector<TimelineSpan>{{1, 2, 4}}));
    EXPECT_FALSE(moved[0].isFinalized);

    timeline.upsertSpeaker("Ada", 1);
    timeline.reset(true);
    EXPECT_EQ(timeline.numFinalizedFrames(), 0);
    EXPECT_EQ(timeline.speakers().size(), 2u);
    EXPECT_EQ(timeline.speakers().at(1)->name(), "Ada");
    EXPECT_FALSE(timeline.hasSegments());
    timeline.addPredictions({0.9f, 0.9f}, {});
    timeline.resetKeepingSpeakersWhere([](const DiarizerSpeaker& s) { return s.name().has_value(); });
    EXPECT_EQ(timeline.speakers().size(), 1u);
    EXPECT_FALSE(timeline.hasSegments());
    timeline.reset(false);
    EXPECT_TRUE(timeline.speakers().empty());

    // A rebuild numbers frames from 0 and can finalize everything.
    timeline.addPredictions({0.9f, 0.9f, 0.9f, 0.9f}, {});
    const auto update = timeline.rebuild({0.1f, 0.1f, 0.9f, 0.1f}, {0.9f, 0.1f, 0.1f, 0.1f}, false, false);
    EXPECT_EQ(timelineSpans(update.tentativeSegments), (std::vector<TimelineSpan>{{0, 1, 3}}));
    EXPECT_EQ(update.chunkResult.startFrame, 0);
    EXPECT_EQ(update.chunkResult.finalizedFrameCount, 2);
    EXPECT_EQ(update.chunkResult.tentativeFrameCount, 2);
    EXPECT_EQ(timeline.numFinalizedFrames(), 2);
    EXPECT_FALSE(timeline.speakers().count(1));
    const DiarizerTimeline complete({0.1f, 0.1f, 0.9f, 0.1f}, {0.9f, 0.1f, 0.1f, 0.1f},
                                    DiarizerTimelineConfig::makeDefault(2, 0.08f), true);
    EXPECT_EQ(complete.numFinalizedFrames(), 4);
    EXPECT_EQ(complete.speakers().at(0)->finalizedSegmentCount(), 1);
}

}  // namespace
}  // namespace teglo
