#include <gtest/gtest.h>

#include <vector>

#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimeline.hpp"

namespace teglo {
namespace {

const DiarizerTimelineConfig& fourSlots() { return DiarizerTimelineConfig::sortformerDefault; }

/// One frame of four slots with the listed slots speaking.
std::vector<float> slotFrame(std::initializer_list<int> speaking) {
    std::vector<float> values(4, 0.1f);
    for (int s : speaking) values[static_cast<size_t>(s)] = 0.9f;
    return values;
}
std::vector<float> slotFrames(std::initializer_list<std::vector<float>> rows) {
    std::vector<float> out;
    for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
}

TEST(DiarizerTimelineSlots, UpsertByNameFillsFreeSlotsAndRenames) {
    DiarizerTimeline timeline(fourSlots());
    std::vector<std::shared_ptr<DiarizerSpeaker>> made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(timeline.upsertSpeaker("S" + std::to_string(i), std::nullopt));
        ASSERT_TRUE(made.back());
        EXPECT_EQ(made.back()->index(), i);
    }
    EXPECT_FALSE(timeline.upsertSpeaker("Fifth", std::nullopt));
    EXPECT_EQ(timeline.upsertSpeaker("Renamed", 2), made[2]);
    EXPECT_EQ(made[2]->name(), "Renamed");
    EXPECT_EQ(timeline.upsertSpeaker(std::nullopt, 2), made[2]);
    EXPECT_EQ(made[2]->description(), "Speaker 2");

    // Slots outside the timeline give nothing and change nothing, for every slot operation.
    for (int64_t slot : {-1, 4}) {
        EXPECT_FALSE(timeline.upsertSpeaker("X", slot));
        EXPECT_FALSE(timeline.upsertSpeaker(std::make_shared<DiarizerSpeaker>(daxel::UUID::make(), 0), slot, true));
        EXPECT_FALSE(timeline.removeSpeaker(slot, true));
    }
    EXPECT_EQ(timeline.speakers().size(), 4u);
    EXPECT_EQ(timeline.removeSpeaker(1, false), made[1]);
    EXPECT_FALSE(timeline.removeSpeaker(1, false));
    EXPECT_EQ(timeline.upsertSpeaker("Again", std::nullopt)->index(), 1);
}

TEST(DiarizerTimelineSlots, UpsertingASpeakerObjectMovesOrForgetsTheOpenRun) {
    DiarizerTimeline timeline(fourSlots());
    timeline.addPredictions(slotFrames({slotFrame({}), slotFrame({1}), slotFrame({1})}), slotFrame({1}));
    const auto old = timeline.speakers().at(1);
    ASSERT_EQ(old->tentativeSegmentCount(), 1);

    auto ada = std::make_shared<DiarizerSpeaker>(daxel::UUID::make(), 3, "Ada");
    EXPECT_EQ(timeline.upsertSpeaker(ada, 1, true), ada);
    EXPECT_EQ(ada->index(), 1);
    EXPECT_EQ(timeline.speakers().at(1), ada);
    EXPECT_EQ(old->tentativeSegmentCount(), 0);
    ASSERT_EQ(ada->tentativeSegmentCount(), 1);
    EXPECT_EQ(ada->lastSegment()->startFrame, 1);
    // The run goes on in the new speaker.
    timeline.addPredictions(slotFrame({1}), {});
    EXPECT_EQ(ada->lastSegment()->endFrame, 4);

    // Without the transfer nothing moves and the slot's next run starts from a fresh state.
    auto bea = std::make_shared<DiarizerSpeaker>(daxel::UUID::make(), 0, "Bea");
    timeline.upsertSpeaker(bea, 1, false);
    EXPECT_EQ(ada->tentativeSegmentCount(), 1);
    EXPECT_FALSE(bea->hasSegments());
    const auto update = timeline.addPredictions(slotFrames({slotFrame({1}), slotFrame({})}), {});
    ASSERT_EQ(update.finalizedSegments.size(), 1u);
    EXPECT_EQ(update.finalizedSegments[0].startFrame, 4) << "the run open since frame 1 was forgotten";
    EXPECT_EQ(bea->finalizedSegmentCount(), 1);

    // Removing with the run kept: the scan state goes on although the slot is empty.
    DiarizerTimeline open(fourSlots());
    open.addPredictions(slotFrame({2}), {});
    open.removeSpeaker(2, false);
    auto closed = open.addPredictions(slotFrames({slotFrame({2}), slotFrame({})}), {});
    ASSERT_EQ(closed.finalizedSegments.size(), 1u);
    EXPECT_EQ(closed.finalizedSegments[0].startFrame, 0);
    EXPECT_EQ(closed.finalizedSegments[0].endFrame, 2);
    open.addPredictions(slotFrame({2}), {});
    open.removeSpeaker(2, true);
    closed = open.addPredictions(slotFrame({}), {});
    EXPECT_TRUE(closed.finalizedSegments.empty());
}

TEST(DiarizerTimelineSlots, RollbackRestoresPredictionsScanStatesAndSegments) {
    DiarizerTimeline timeline(fourSlots());
    timeline.upsertSpeaker("Ada", 0);
    timeline.addPredictions(slotFrames({slotFrame({0}), slotFrame({0})}), slotFrame({0}));
    const auto snapshot = timeline.takeSnapshot();
    const auto ada = timeline.speakers().at(0);
    const auto id = ada->id();

    const auto chunk = slotFrames({slotFrame({0, 3}), slotFrame({}), slotFrame({3})});
    const auto expected = timeline.addPredictions(chunk, {});
    ada->rename("Eve");
    ASSERT_TRUE(timeline.speakers().count(3));

    timeline.rollback(snapshot, true);
    EXPECT_EQ(timeline.numFinalizedFrames(), 2);
    EXPECT_EQ(timeline.tentativePredictions(), slotFrame({0}));
    EXPECT_EQ(ada->name(), "Eve");
    EXPECT_EQ(ada->id(), id);
    EXPECT_EQ(ada->finalizedSegments(), snapshot.speakers.at(0).finalizedSegments);
    EXPECT_TRUE(timeline.speakers().count(3)) << "kept: a later speaker stays";

    // The same chunk again gives the same segments: the scan states came back.
    const auto again = timeline.addPredictions(chunk, {});
    EXPECT_EQ(again.finalizedSegments, expected.finalizedSegments);

    timeline.rollback(snapshot, false);
    EXPECT_EQ(ada->name(), "Ada");
    EXPECT_FALSE(timeline.speakers().count(3));

    // A slot in the snapshot whose speaker has gone is not refilled.
    timeline.removeSpeaker(0, false);
    timeline.rollback(snapshot, false);
    EXPECT_TRUE(timeline.speakers().empty());
}

TEST(DiarizerTimelineSlots, RestoringFromASnapshot) {
    DiarizerTimeline timeline(fourSlots());
    timeline.upsertSpeaker("Ada", 2);
    timeline.addPredictions(slotFrames({slotFrame({2}), slotFrame({2}), slotFrame({})}), slotFrame({1}));
    const auto snapshot = timeline.takeSnapshot();

    const DiarizerTimeline restored(DiarizerTimeline::ConfiguredSnapshot{fourSlots(), snapshot});
    EXPECT_EQ(restored.numFinalizedFrames(), 3);
    EXPECT_EQ(restored.finalizedPredictions(), timeline.finalizedPredictions());
    ASSERT_EQ(restored.speakers().size(), 2u);
    EXPECT_EQ(restored.speakers().at(2)->name(), "Ada");
    EXPECT_NE(restored.speakers().at(2)->id(), timeline.speakers().at(2)->id());
    EXPECT_EQ(restored.speakers().at(2)->finalizedSegments(), timeline.speakers().at(2)->finalizedSegments());

    auto unstored = fourSlots();
    unstored.storeSegments = false;
    const DiarizerTimeline bare(snapshot, unstored);
    EXPECT_TRUE(bare.speakers().empty());
    EXPECT_EQ(bare.numFrames(), timeline.numFrames());
    EXPECT_EQ(bare.tentativePredictions(), timeline.tentativePredictions());

    // A scratch list shorter than the slots is padded with fresh states; extra entries are ignored.
    auto shortened = snapshot;
    shortened.scratches.resize(1);
    DiarizerTimeline padded(shortened, fourSlots());
    EXPECT_EQ(padded.addPredictions(slotFrames({slotFrame({3}), slotFrame({})}), {}).finalizedSegments.size(), 1u);
    timeline.rollback(shortened, true);
    EXPECT_EQ(timeline.addPredictions(slotFrames({slotFrame({3}), slotFrame({})}), {}).finalizedSegments.size(), 1u);
    auto longer = snapshot;
    longer.scratches.resize(9);
    EXPECT_NO_THROW(DiarizerTimeline(longer, fourSlots()).addPredictions(slotFrame({0}), {}));
}

}  // namespace
}  // namespace teglo
