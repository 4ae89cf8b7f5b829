#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <cstdint>
#include <numeric>
#include <vector>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "Support/SyntheticSortformer.hpp"
#include "SortformerRecording.hpp"
#include "TimelineSpans.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerDiarizer.hpp"

namespace teglo {
namespace {

using testing::SyntheticSortformer;
using testing::calibratedOptions;
using testing::sortformerNoise;
using testing::twoSpeakerRecording;

struct SortformerStand {
    testing::TemporaryFolder folder{"sortformer"};
    testing::LogCapture log;
    SyntheticSortformer model;
    SortformerDiarizer diarizer;

    explicit SortformerStand(SyntheticSortformer::Options options = calibratedOptions(), SortformerConfig config = SortformerConfig::defaultPreset())
        : model("synthetic-sortformer", folder.path / "Sortformer.mlpackage", options), diarizer(config) {
        diarizer.initialize(folder.path / "Sortformer.mlpackage");
    }
    std::vector<std::string> logged(const std::string& text) const { return log.log->messagesContaining(text); }
};

using SortformerSpan = testing::TimelineSpan;
std::vector<SortformerSpan> finalizedSortformerSpans(const DiarizerTimeline& timeline) { return testing::finalizedSpans(timeline); }

TEST(SortformerDiarizer, FirstWindowWaitsForItsRightContext) {
    SortformerStand f;
    EXPECT_TRUE(f.diarizer.isAvailable());
    EXPECT_EQ(f.diarizer.targetSampleRate(), 16000);
    EXPECT_NEAR(*f.diarizer.modelFrameHz(), 12.5, 1e-5);
    const auto audio = twoSpeakerRecording();
    EXPECT_FALSE(f.diarizer.process(std::span(audio).first(16679), std::nullopt));
    const auto first = f.diarizer.process(std::span(audio).subspan(16679, 1), std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->chunkResult.startFrame, 0);
    EXPECT_EQ(first->chunkResult.finalizedFrameCount, 6);
    EXPECT_EQ(first->chunkResult.tentativeFrameCount, 7);
    EXPECT_FALSE(f.diarizer.process(std::span(audio).subspan(16680, 7679), std::nullopt));
    const auto second = f.diarizer.process(std::span(audio).subspan(16680 + 7679, 1), std::nullopt);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->chunkResult.startFrame, 6);
    EXPECT_EQ(f.diarizer.numFramesProcessed(), 12);
}

TEST(SortformerDiarizer, PiecesOfAnySizeGiveTheWholeRecordingsSegments) {
    const auto audio = twoSpeakerRecording();
    SortformerStand whole;
    const auto complete = whole.diarizer.processComplete(audio, std::nullopt, std::nullopt, true);
    const auto expected = finalizedSortformerSpans(*complete);
    const auto expectedPredictions = complete->finalizedPredictions();
    // Quiet sortformerNoise in slot 0, loud sortformerNoise in slot 1, in the recording's order.
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(std::get<0>(expected[0]), 0);
    EXPECT_NEAR(std::get<1>(expected[0]), 12, 2);
    bool loud = false;
    for (const auto& s : expected) loud |= std::get<0>(s) == 1 && std::abs(std::get<1>(s) - 62) <= 2;
    EXPECT_TRUE(loud);

    for (size_t piece : {size_t{1}, size_t{1600}, size_t{16000}}) {
        SortformerStand f;
        for (size_t i = 0; i < audio.size(); i += piece)
            f.diarizer.process(std::span(audio).subspan(i, std::min(piece, audio.size() - i)), std::nullopt);
        f.diarizer.finalizeSession();
        const auto timeline = f.diarizer.timeline();
        EXPECT_EQ(finalizedSortformerSpans(*timeline), expected) << "pieces of " << piece;
        EXPECT_EQ(timeline->numFinalizedFrames(), complete->numFinalizedFrames()) << piece;
        EXPECT_EQ(timeline->finalizedPredictions(), expectedPredictions) << piece;
        EXPECT_EQ(timeline->numTentativeFrames(), 0);
    }
}

TEST(SortformerDiarizer, SessionEndsAndResets) {
    SortformerStand f;
    const auto audio = twoSpeakerRecording();
    f.diarizer.addAudio(std::span(audio).first(16680 + 7680 * 3));
    const auto update = f.diarizer.process();
    ASSERT_TRUE(update);
    EXPECT_EQ(f.diarizer.timeline()->numTentativeFrames(), 7);
    const auto before = f.diarizer.numFramesProcessed();
    // The end padding completes no window here: the 7 tentative frames become final.
    const auto last = f.diarizer.finalizeSession();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->chunkResult.finalizedFrameCount, 7);
    EXPECT_EQ(f.diarizer.numFramesProcessed(), before + 7);
    EXPECT_EQ(f.diarizer.timeline()->numFinalizedFrames(), before + 7);
    EXPECT_FALSE(f.diarizer.finalizeSession());

    f.diarizer.addAudio(audio);
    f.diarizer.addAudio(audio);
    EXPECT_EQ(f.logged("Audio added after finalizeSession is ignored; call reset() to start a new session").size(), 1u);
    EXPECT_FALSE(f.diarizer.process());

    f.diarizer.reset();
    EXPECT_EQ(f.diarizer.timeline()->numFrames(), 0);
    EXPECT_TRUE(f.diarizer.timeline()->speakers().empty());
    EXPECT_TRUE(f.diarizer.process(std::span(audio).first(16680), std::nullopt));

    // A session without audio emits nothing but still finalizes.
    f.diarizer.reset();
    EXPECT_FALSE(f.diarizer.finalizeSession());
    EXPECT_FALSE(f.diarizer.finalizeSession());
}

TEST(SortformerDiarizer, NeedsModelsToProcess) {
    testing::LogCapture log;
    SortformerDiarizer diarizer;
    EXPECT_FALSE(diarizer.isAvailable());
    diarizer.addAudio(sortformerNoise(20000, 0.1f));
    const auto text = std::string("Sortformer diarizer not initialized. Call initialize() first.");
    const auto fails = [&](auto&& call) {
        try {
            call();
            ADD_FAILURE();
        } catch (const SortformerError& e) {
            EXPECT_EQ(e.what(), text);
        }
    };
    fails([&] { diarizer.process(); });
    fails([&] { diarizer.finalizeSession(); });
    fails([&] { diarizer.processComplete(sortformerNoise(100, 0.1f), std::nullopt, std::nullopt, true); });
    fails([&] { diarizer.enrollSpeaker(sortformerNoise(100, 0.1f), std::nullopt, "Ada", false); });
    EXPECT_FALSE(diarizer.enrollSpeaker({}, std::nullopt, "Ada", false)) << "an empty clip is refused first";
    EXPECT_EQ(log.log->messagesContaining("Failed to enroll speaker named 'Ada' because no speech detected").size(), 1u);

    SortformerStand f;
    f.diarizer.cleanup();
    EXPECT_FALSE(f.diarizer.isAvailable());
    fails([&] { f.diarizer.process(); });
}

TEST(SortformerDiarizer, ConvertsOtherSampleRates) {
    SortformerStand f;
    f.diarizer.addAudio(sortformerNoise(48000 * 5 / 2, 0.1f), 48000.0);
    const auto update = f.diarizer.process();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->chunkResult.finalizedFrameCount, 6 * 4) << "2.5 s at 16 kHz complete four windows";
}

TEST(SortformerDiarizer, ModelGeometryMismatchIsLoggedOnce) {
    auto options = calibratedOptions();
    options.metadata = std::map<std::string, std::string, std::less<>>{
        {"chunk_len", "6"}, {"chunk_left_context", "1"}, {"chunk_right_context", "7"}, {"fifo_len", "188"}, {"spkcache_len", "188"}};
    SortformerStand f(options);
    EXPECT_EQ(f.logged("Sortformer config mismatch — diarizer config does not match the loaded model. This produces incorrect "
                       "and much slower diarization. diarizer(chunkLen=6, leftCtx=1, rightCtx=7, fifoLen=40, spkcacheLen=188) "
                       "vs model(chunkLen=6, leftCtx=1, rightCtx=7, fifoLen=188, spkcacheLen=188). Construct "
                       "SortformerDiarizer with the SortformerConfig matching the model variant.")
                  .size(),
              1u);
    EXPECT_TRUE(f.diarizer.isAvailable());
    EXPECT_TRUE(f.diarizer.process(sortformerNoise(16680, 0.1f), std::nullopt));
}

TEST(SortformerDiarizer, WholeRecordingProgressAndFrames) {
    SortformerStand f;
    std::vector<std::tuple<int64_t, int64_t, int64_t>> progress;
    const auto audio = sortformerNoise(32000, 0.02f);
    auto timeline = f.diarizer.processComplete(audio, std::nullopt, std::nullopt, false,
                                               [&](int64_t done, int64_t total, int64_t windows) {
                                                   progress.emplace_back(done, total, windows);
                                               });
    EXPECT_EQ(progress, (std::vector<std::tuple<int64_t, int64_t, int64_t>>{{7680, 32000, 1}, {15360, 32000, 2}, {23040, 32000, 3}}));
    EXPECT_EQ(timeline->numFinalizedFrames(), 18);
    EXPECT_EQ(timeline->numTentativeFrames(), 7);
    EXPECT_EQ(f.diarizer.numFramesProcessed(), 25);
    timeline = f.diarizer.processComplete(audio, std::nullopt, false, true);
    EXPECT_EQ(timeline->numFinalizedFrames(), 25);
    EXPECT_EQ(timeline->numTentativeFrames(), 0);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(f.diarizer.processComplete(audio, std::nullopt, false, true, {}, stop.get_token()), daxel::CancellationError);
}

/// A 16 kHz mono 32-bit float WAV file of `samples`.
void writeFloatWav(const std::filesystem::path& file, const std::vector<float>& samples) {
    const auto put = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 4);
    std::string out = "RIFF";
    put(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 3, 2);  // IEEE float
    put(out, 1, 2);
    put(out, 16000, 4);
    put(out, 16000 * 4, 4);
    put(out, 4, 2);
    put(out, 32, 2);
    out += "data";
    put(out, dataBytes, 4);
    out.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    std::ofstream(file, std::ios::binary) << out;
}

TEST(SortformerDiarizer, AudioFilesAndCancellation) {
    SortformerStand f;
    const auto audio = twoSpeakerRecording();
    const auto expected = f.diarizer.processComplete(audio, std::nullopt, false, true)->finalizedPredictions();
    const auto file = f.folder.path / "recording.wav";
    writeFloatWav(file, audio);
    EXPECT_EQ(f.diarizer.processComplete(file, false, true)->finalizedPredictions(), expected);
    EXPECT_ANY_THROW(f.diarizer.processComplete(f.folder.path / "missing.wav", false, true));

    // A stop requested before a window runs ends the call with the cancellation error.
    f.diarizer.reset();
    f.diarizer.addAudio(std::span(audio).first(16680));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(f.diarizer.process(stop.get_token()), daxel::CancellationError);
}

TEST(SortformerDiarizer, EnrolmentOutcomes) {
    SortformerStand f;
    const auto quiet = sortformerNoise(16000 * 3, 0.02f);
    const auto loud = sortformerNoise(16000 * 3, 0.4f, 99);

    EXPECT_FALSE(f.diarizer.enrollSpeaker(sortformerNoise(16000, 0.02f), std::nullopt, "Ada", false));
    EXPECT_EQ(f.logged("Failed to enroll speaker named 'Ada': not enough audio was provided. Please provide at least 1.04 "
                       "seconds of speech.")
                  .size(),
              1u);
    EXPECT_FALSE(f.diarizer.enrollSpeaker(std::vector<float>(16000 * 2, 0.0f), std::nullopt, "Ada", false));
    EXPECT_EQ(f.logged("Failed to enroll speaker named 'Ada' because no speech detected").size(), 1u);

    const auto ada = f.diarizer.enrollSpeaker(quiet, std::nullopt, "Ada", false);
    ASSERT_TRUE(ada);
    EXPECT_EQ(ada->index(), 0);
    EXPECT_EQ(ada->name(), "Ada");
    EXPECT_FALSE(f.diarizer.timeline()->hasSegments());
    EXPECT_GT(f.diarizer.state().fifoLength, 0);
    EXPECT_EQ(f.logged("Enrolled speaker named 'Ada' with 48000 samples (3.0s), spkcache=").size(), 1u);

    // The same voice under another name: refused unless overwriting is allowed.
    EXPECT_FALSE(f.diarizer.enrollSpeaker(quiet, std::nullopt, "Eve", false));
    EXPECT_EQ(f.logged("Failed to enroll speaker named 'Eve': diarizer matched existing speaker 'Ada' at index 0 and "
                       "overwritingAssignedSpeakerName=false")
                  .size(),
              1u);
    EXPECT_EQ(ada->name(), "Ada");
    const auto eve = f.diarizer.enrollSpeaker(quiet, std::nullopt, "Eve", true);
    EXPECT_EQ(eve, ada);
    EXPECT_EQ(ada->name(), "Eve");
    EXPECT_EQ(f.logged("Newly-enrolled speaker named 'Eve' will overwrite the old one named Ada at index 0").size(), 1u);

    // Without a name the slot is still reserved; the first speaker is kept.
    const auto unnamed = f.diarizer.enrollSpeaker(loud, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->index(), 1);
    EXPECT_FALSE(unnamed->name());
    EXPECT_EQ(f.diarizer.timeline()->speakers().size(), 2u);
    EXPECT_EQ(f.diarizer.numFramesProcessed(), 0);

    // A whole recording right after enrolment keeps the enrolled speakers; after streamed audio it does not.
    auto timeline = f.diarizer.processComplete(twoSpeakerRecording(), std::nullopt, std::nullopt, true);
    EXPECT_EQ(timeline->speakers().at(0)->name(), "Eve");
    f.diarizer.addAudio(quiet);
    timeline = f.diarizer.processComplete(quiet, std::nullopt, std::nullopt, true);
    EXPECT_FALSE(timeline->speakers().at(0)->name());
}

}  // namespace
}  // namespace teglo
