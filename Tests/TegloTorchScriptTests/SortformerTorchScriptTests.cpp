#include <gtest/gtest.h>

#include "Support/TorchScriptSortformer.hpp"
#include "TegloAudio/Diarizer/Sortformer/Offline/OfflineSortformerDiarizer.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerDiarizer.hpp"
#include "TegloAudioTests/Diarizer/OfflineSortformerRecording.hpp"
#include "TegloAudioTests/Diarizer/SortformerRecording.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"

namespace teglo {
namespace {

std::vector<DiarizerSegment> finalizedOf(const DiarizerTimeline& timeline) {
    std::vector<DiarizerSegment> all;
    for (const auto& [slot, speaker] : timeline.speakers())
        for (const auto& s : speaker->finalizedSegments()) all.push_back(s);
    std::sort(all.begin(), all.end());
    return all;
}

// The two-speaker recording through the streaming diarizer on the TorchScript backend: quiet
// bursts land in slot 0 and loud ones in slot 1, and streaming in pieces gives the whole
// recording's finalized segments slot for slot.
TEST(SortformerTorchScript, StreamingMatchesTheWholeRecording) {
    testing::TestAudioFolder folder;
    const auto bundle = folder.path() / "Sortformer.mlpackage";
    testing::writeTorchScriptSortformer(bundle, testing::calibratedOptions());
    const auto audio = testing::twoSpeakerRecording();

    SortformerDiarizer whole;
    whole.initialize(bundle);
    const auto expected = finalizedOf(*whole.processComplete(audio, std::nullopt, std::nullopt, true));
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(expected.front().speakerIndex, 0);
    EXPECT_NEAR(static_cast<double>(expected.front().startFrame), 12.0, 2.0);
    const auto loud = std::find_if(expected.begin(), expected.end(), [](const DiarizerSegment& s) { return s.speakerIndex == 1; });
    ASSERT_NE(loud, expected.end());
    EXPECT_NEAR(static_cast<double>(loud->startFrame), 62.0, 2.0);

    for (size_t piece : {size_t{1600}, size_t{16000}}) {
        SortformerDiarizer streamed;
        streamed.initialize(bundle);
        for (size_t i = 0; i < audio.size(); i += piece)
            streamed.process(std::span(audio).subspan(i, std::min(piece, audio.size() - i)), std::nullopt);
        streamed.finalizeSession();
        EXPECT_EQ(finalizedOf(*streamed.timeline()), expected) << "pieces of " << piece;
    }
}

// The minute of turns through the offline diarizer on the TorchScript backend: three windows,
// stitched, give every turn in its slot.
TEST(SortformerTorchScript, OfflineDiarizerFindsTheTurns) {
    testing::TestAudioFolder folder;
    const auto bundle = folder.path() / "Offline.mlpackage";
    testing::writeTorchScriptOfflineSortformer(bundle, testing::calibratedOfflineOptions());
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(bundle, MLComputeUnits::cpuOnly);
    const auto timeline = diarizer.processComplete(testing::offlineTwoSpeakerRecording());
    EXPECT_EQ(timeline->numFinalizedFrames(), 751);

    auto segments = finalizedOf(*timeline);
    // A burst's edge mixes noise and silence in one frame, which may go to the other slot.
    std::erase_if(segments, [](const DiarizerSegment& s) { return s.endFrame - s.startFrame < 3; });
    const auto& turns = testing::offlineTurns();
    ASSERT_EQ(segments.size(), turns.size());
    for (size_t i = 0; i < turns.size(); ++i) {
        EXPECT_EQ(segments[i].speakerIndex, turns[i].slot) << i;
        EXPECT_NEAR(static_cast<double>(segments[i].startFrame), turns[i].start / 0.08, 2.0) << i;
        EXPECT_NEAR(static_cast<double>(segments[i].endFrame), turns[i].end / 0.08, 2.0) << i;
    }
}

}  // namespace
}  // namespace teglo
