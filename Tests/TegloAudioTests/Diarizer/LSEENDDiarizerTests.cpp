#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <tuple>
#include <vector>

#include "../Support/LogCapture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "SortformerRecording.hpp"
#include "Support/SyntheticLSEEND.hpp"
#include "TimelineSpans.hpp"
#include "TegloAudio/Diarizer/LS-EEND/LSEENDDiarizer.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace teglo {
namespace {

using testing::SyntheticLSEEND;

std::vector<float> lseendNoise(size_t samples, float amplitude, uint32_t seed) {
    return testing::sortformerNoise(samples, amplitude, seed);
}

/// The mean base-10 log-mel level of `audio` under the LS-EEND stand-in's front end.
double lseendLevel(const std::vector<float>& audio) {
    AudioMelSpectrogram front(8000, 8, 256, 80, 200, 0.0f, 1, 1e-10f, AudioMelSpectrogram::LogFloorMode::clamped, true);
    const auto flat = front.computeFlatTransposed(audio, 0, AudioMelSpectrogram::PaddingMode::prePadded);
    double sum = 0;
    for (int i = 0; i < flat.melLength * 8; ++i) sum += flat.mel[static_cast<size_t>(i)];
    return sum / (flat.melLength * 8) * 0.43429446;
}

/// At 8 kHz, 20 ms frames: silence 0.5 s, quiet noise 1 s (slot 0, frames 25-75), silence
/// 0.5 s, loud noise 1 s (slot 1, frames 100-150), quiet noise 0.6 s (slot 0, frames
/// 150-180), silence 0.4 s.
std::vector<float> lseendTwoSpeakers() {
    std::vector<float> out;
    const auto add = [&](double seconds, float amplitude) {
        const auto n = static_cast<size_t>(seconds * 8000);
        const auto part = amplitude == 0 ? std::vector<float>(n, 0.0f) : lseendNoise(n, amplitude, static_cast<uint32_t>(out.size() + 1));
        out.insert(out.end(), part.begin(), part.end());
    };
    add(0.5, 0), add(1.0, 0.02f), add(0.5, 0), add(1.0, 0.4f), add(0.6, 0.02f), add(0.4, 0);
    return out;
}

using LSEENDSpan = testing::TimelineSpan;
using testing::finalizedSpans;

struct LSEENDStand {
    testing::TemporaryFolder folder{"lseend-diarizer"};
    testing::LogCapture log;
    SyntheticLSEEND network;
    std::shared_ptr<LSEENDModel> model;
    LSEENDDiarizer diarizer;

    static SyntheticLSEEND::Behaviour levels() {
        const double quiet = lseendLevel(lseendNoise(8000, 0.02f, 3));
        const double loud = lseendLevel(lseendNoise(8000, 0.4f, 3));
        const float silence = static_cast<float>((quiet + SyntheticLSEEND::silentLevel) / 2), split = static_cast<float>((quiet + loud) / 2);
        return [silence, split](const MLArrayMap& in, const LSEENDMetadata& m) {
            return SyntheticLSEEND::levelRun(in, m, silence, split);
        };
    }

    explicit LSEENDStand(LSEENDMetadata m = SyntheticLSEEND::levelMetadata(),
                         std::optional<DiarizerTimelineConfig> config = std::nullopt)
        : network("synthetic-lseend-levels", folder.path / "ls_eend.mlmodelc", m, std::nullopt, levels()),
          model(std::make_shared<LSEENDModel>(folder.path / "ls_eend.mlmodelc", MLComputeUnits::cpuOnly)),
          diarizer(model, config) {}
    std::vector<std::string> logged(const std::string& text) const { return log.log->messagesContaining(text); }
};

void expectNear(const std::vector<LSEENDSpan>& got, const std::vector<LSEENDSpan>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(std::get<0>(got[i]), std::get<0>(expected[i])) << i;
        EXPECT_NEAR(std::get<1>(got[i]), std::get<1>(expected[i]), 2) << i;
        EXPECT_NEAR(std::get<2>(got[i]), std::get<2>(expected[i]), 2) << i;
    }
}

TEST(LSEENDDiarizer, TheTwoSpeakerRecordingStreamedOrWholeGivesTheSameSlots) {
    const auto audio = lseendTwoSpeakers();
    LSEENDStand whole;
    EXPECT_TRUE(whole.diarizer.isAvailable());
    EXPECT_EQ(whole.diarizer.targetSampleRate(), 8000);
    EXPECT_NEAR(*whole.diarizer.modelFrameHz(), 50.0, 1e-4);
    EXPECT_EQ(whole.diarizer.numSpeakers(), 4);
    EXPECT_EQ(whole.diarizer.timeline()->config().numSpeakers, 4);
    EXPECT_EQ(whole.diarizer.timeline()->config().frameDurationSeconds, 0.02f);

    const auto timeline = whole.diarizer.processComplete(audio, std::nullopt, std::nullopt, true);
    const auto expected = finalizedSpans(*timeline);
    expectNear(expected, {{0, 25, 75}, {1, 100, 150}, {0, 150, 180}});
    EXPECT_EQ(timeline->numTentativeFrames(), 0) << "every row is finalized";
    EXPECT_GE(whole.diarizer.numFramesProcessed(), 200);
    EXPECT_TRUE(whole.diarizer.finalized());

    // The same recording in uneven pieces, at twice the rate, then the end of the session.
    std::vector<float> doubled;
    for (const float v : audio) doubled.insert(doubled.end(), {v, v});
    for (const double rate : {8000.0, 16000.0}) {
        LSEENDStand streamed;
        const auto& source = rate == 8000.0 ? audio : doubled;
        size_t at = 0, piece = 1;
        while (at < source.size()) {
            const size_t n = std::min(piece, source.size() - at);
            streamed.diarizer.process(std::span(source).subspan(at, n), rate);
            at += n;
            piece = piece * 7 % 2999 + 1;
        }
        streamed.diarizer.finalizeSession();
        if (rate == 8000.0) {
            EXPECT_EQ(finalizedSpans(*streamed.diarizer.timeline()), expected);
            EXPECT_EQ(streamed.diarizer.timeline()->finalizedPredictions(), timeline->finalizedPredictions());
        } else {
            expectNear(finalizedSpans(*streamed.diarizer.timeline()), {{0, 25, 75}, {1, 100, 150}, {0, 150, 180}});
        }
    }

    // And from a file.
    LSEENDStand file;
    const auto path = file.folder.path / "two-speakers.wav";
    const auto bytes = AudioWAV::data(audio, 8000, false);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    expectNear(finalizedSpans(*file.diarizer.processComplete(path, std::nullopt, true)), expected);
}

TEST(LSEENDDiarizer, WarmUpRowsAreDroppedAfterEveryStart) {
    auto m = SyntheticLSEEND::levelMetadata();
    m.convDelay = 3;
    LSEENDStand f(m);
    EXPECT_FALSE(f.diarizer.process(std::vector<float>(100, 0.0f), std::nullopt)) << "no chunk ready";
    EXPECT_EQ(f.diarizer.timeline()->numFrames(), 0);
    // One chunk is 1600 samples; its right context needs 48 more.
    const auto first = f.diarizer.process(std::vector<float>(1600 - 100 + 48, 0.0f), std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(f.diarizer.numFramesProcessed(), 7);
    EXPECT_EQ(f.diarizer.framesFedToModel(), 10);
    ASSERT_TRUE(f.diarizer.process(std::vector<float>(1600, 0.0f), std::nullopt));
    EXPECT_EQ(f.diarizer.numFramesProcessed(), 17);
    f.diarizer.reset();
    EXPECT_EQ(f.diarizer.numFramesProcessed(), 0);
    ASSERT_TRUE(f.diarizer.process(std::vector<float>(1648, 0.0f), std::nullopt));
    EXPECT_EQ(f.diarizer.numFramesProcessed(), 7);
}

TEST(LSEENDDiarizer, ProgressFinalizingTwiceAndCancellation) {
    LSEENDStand f;
    std::vector<std::tuple<int64_t, int64_t, int64_t>> progress;
    const auto audio = lseendTwoSpeakers();  // 32,000 samples: 20 chunks with the drain
    f.diarizer.processComplete(audio, std::nullopt, std::nullopt, false,
                               [&](int64_t done, int64_t total, int64_t chunks) { progress.emplace_back(done, total, chunks); });
    ASSERT_EQ(progress.size(), 19u);
    EXPECT_EQ(progress[0], std::make_tuple(1600, 19 * 1600, 1));
    EXPECT_EQ(progress[1], std::make_tuple(3200, 19 * 1600, 2));
    EXPECT_FALSE(f.diarizer.finalized());
    EXPECT_TRUE(f.diarizer.finalizeSession());
    const auto frames = f.diarizer.numFramesProcessed();
    EXPECT_FALSE(f.diarizer.finalizeSession()) << "the second call does nothing";
    EXPECT_EQ(f.diarizer.numFramesProcessed(), frames);

    std::stop_source stop;
    stop.request_stop();
    f.diarizer.reset();
    f.diarizer.addAudio(audio);
    EXPECT_THROW(f.diarizer.process(stop.get_token()), daxel::CancellationError);
}

TEST(LSEENDDiarizer, WithoutAModelEveryOperationNeedingOneFails) {
    LSEENDDiarizer diarizer;
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_FALSE(diarizer.targetSampleRate());
    EXPECT_EQ(diarizer.timeline()->config(), DiarizerTimelineConfig::makeDefault(1, 0.1f));
    const std::vector<float> audio(100, 0.1f);
    const auto notInitialized = [](auto body) {
        try {
            body();
            ADD_FAILURE() << "no error";
        } catch (const LSEENDError& error) {
            EXPECT_EQ(error.kind(), LSEENDError::Kind::notInitialized);
        }
    };
    diarizer.addAudio({});
    notInitialized([&] { diarizer.addAudio(audio); });
    notInitialized([&] { diarizer.process(); });
    notInitialized([&] { diarizer.process(audio, std::nullopt); });
    notInitialized([&] { diarizer.processComplete(audio, std::nullopt, std::nullopt, true); });
    notInitialized([&] { diarizer.processComplete(std::filesystem::path("/nonexistent.wav"), std::nullopt, true); });
    notInitialized([&] { diarizer.finalizeSession(); });
    notInitialized([&] { diarizer.enrollSpeaker(audio, std::nullopt, "Ann", false); });
    diarizer.reset();
    diarizer.cleanup();

    // A model set up later adapts the given configuration's slots and frames only.
    LSEENDStand f;
    auto config = DiarizerTimelineConfig::makeDefault(1, 0.1f);
    config.onsetThreshold = 0.7f;
    LSEENDDiarizer later(config);
    later.initialize(f.model);
    EXPECT_TRUE(later.isAvailable());
    EXPECT_EQ(later.timeline()->config().numSpeakers, 4);
    EXPECT_EQ(later.timeline()->config().onsetThreshold, 0.7f);
    later.cleanup();
    EXPECT_FALSE(later.isAvailable());
    EXPECT_FALSE(later.numSpeakers());
    EXPECT_EQ(later.session(), nullptr);
}

/// A clip of one voice after 0.2 s of silence.
std::vector<float> lseendClip(float amplitude) {
    std::vector<float> clip(1600, 0.0f);
    const auto voice = lseendNoise(8000, amplitude, 11);
    clip.insert(clip.end(), voice.begin(), voice.end());
    return clip;
}

TEST(LSEENDDiarizer, EnrolmentNamesTheSlotTheClipLandsIn) {
    LSEENDStand f;
    const auto loud = lseendClip(0.4f);
    const auto bob = f.diarizer.enrollSpeaker(loud, std::nullopt, "Bob", false);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->index(), 1);
    EXPECT_EQ(bob->name(), "Bob");
    EXPECT_FALSE(f.diarizer.timeline()->hasSegments());
    EXPECT_EQ(f.diarizer.framesFedToModel(), 0);

    // A second named clip of the same voice finds the slot taken and may not overwrite it.
    const auto before = f.diarizer.timeline()->takeSnapshot();
    const auto stateBefore = f.diarizer.session()->takeSnapshot();
    EXPECT_FALSE(f.diarizer.enrollSpeaker(loud, std::nullopt, "Carl", false));
    const auto after = f.diarizer.timeline()->takeSnapshot();
    EXPECT_EQ(after.finalizedPredictions, before.finalizedPredictions);
    EXPECT_EQ(after.numFinalizedFrames, before.numFinalizedFrames);
    EXPECT_EQ(f.diarizer.timeline()->speakers().at(1)->name(), "Bob");
    EXPECT_EQ(f.diarizer.session()->audioQueue().unreadFloats(), stateBefore.audioQueue.unreadFloats());
    EXPECT_EQ(f.diarizer.session()->cmnMean(), stateBefore.cmnMean);
    EXPECT_EQ((*f.diarizer.session()->input().state().encConvCache)[8], (*stateBefore.state.encConvCache)[8]);

    // Silence lands nowhere: nothing changes.
    EXPECT_FALSE(f.diarizer.enrollSpeaker(std::vector<float>(8000, 0.0f), std::nullopt, "Dan", true));
    EXPECT_EQ(f.diarizer.timeline()->speakers().size(), 1u);

    // With overwriting allowed the name moves on; the recording afterwards keeps it.
    const auto carl = f.diarizer.enrollSpeaker(loud, std::nullopt, "Carl", true);
    ASSERT_TRUE(carl);
    EXPECT_EQ(carl->index(), 1);
    const auto timeline = f.diarizer.processComplete(lseendTwoSpeakers(), std::nullopt, std::nullopt, true);
    EXPECT_EQ(timeline->speakers().at(1)->name(), "Carl") << "no segments yet: the enrolled speakers stay";
    EXPECT_EQ(timeline->speakers().at(1)->finalizedSegmentCount(), 1);
    f.diarizer.processComplete(lseendTwoSpeakers(), std::nullopt, std::nullopt, true);
    EXPECT_FALSE(f.diarizer.timeline()->speakers().at(1)->name()) << "segments of an earlier run: speakers dropped";
}

TEST(LSEENDDiarizer, EnrolmentMidStreamWarnsAndAFailureRestoresEverything) {
    LSEENDStand f;
    const auto audio = lseendTwoSpeakers();
    f.diarizer.process(std::span(audio).first(20000), std::nullopt);
    ASSERT_TRUE(f.diarizer.timeline()->hasSegments());
    const auto before = f.diarizer.timeline()->takeSnapshot();
    const auto session = f.diarizer.session()->takeSnapshot();
    const auto frames = f.diarizer.framesFedToModel();

    // The clip cannot be converted: the queued audio was already drained and run, and all of it
    // is undone.
    EXPECT_ANY_THROW(f.diarizer.enrollSpeaker(lseendNoise(800, 0.4f, 5), -1.0, "Ann", false));
    EXPECT_EQ(f.diarizer.timeline()->takeSnapshot().finalizedPredictions, before.finalizedPredictions);
    EXPECT_EQ(f.diarizer.timeline()->numFinalizedFrames(), before.numFinalizedFrames);
    EXPECT_EQ(f.diarizer.framesFedToModel(), frames);
    EXPECT_EQ(f.diarizer.session()->audioQueue().unreadFloats(), session.audioQueue.unreadFloats());
    EXPECT_EQ((*f.diarizer.session()->input().state().encConvCache)[8], (*session.state.encConvCache)[8]);

    const auto ann = f.diarizer.enrollSpeaker(lseendClip(0.02f), std::nullopt, "Ann", false);
    EXPECT_EQ(f.logged("Enrolling speaker mid session. The timeline will be reset if successful.").size(), 2u);
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->index(), 0) << "the quiet slot, although the stream's speaker holds it without a name";
    EXPECT_FALSE(f.diarizer.timeline()->hasSegments());
    EXPECT_EQ(f.diarizer.timeline()->speakers().size(), 2u) << "speakers kept, segments emptied";
}

}  // namespace
}  // namespace teglo
