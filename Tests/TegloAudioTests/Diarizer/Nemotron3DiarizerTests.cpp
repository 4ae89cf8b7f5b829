#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Nemotron3Stand.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "SortformerRecording.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Diarizer.hpp"

namespace teglo {
namespace {

std::vector<float> nemotron3Flatten(const std::vector<Nemotron3ChunkResult>& results) {
    std::vector<float> out;
    for (const auto& r : results) out.insert(out.end(), r.probabilities.begin(), r.probabilities.end());
    return out;
}

TEST(Nemotron3StreamingFrontend, MelFramesArriveAsTheirSpansDo) {
    Nemotron3StreamingFrontend frontend(Nemotron3Config::fast());
    const auto audio = testing::sortformerNoise(16000, 0.1f);
    frontend.append(std::span(audio).first(255));
    EXPECT_FALSE(frontend.nextChunk(false));
    EXPECT_EQ(frontend.melFramesComputed(), 0);
    frontend.append(std::span(audio).subspan(255));
    EXPECT_FALSE(frontend.nextChunk(false)) << "a fast chunk needs 72 + 32 frames";
    EXPECT_EQ(frontend.melFramesComputed(), 99);
    EXPECT_LT(frontend.bufferedSamples(), 1000u) << "audio no frame needs any more is released";
    const auto first = frontend.nextChunk(true);
    ASSERT_TRUE(first);
    EXPECT_EQ(frontend.melFramesComputed(), 101);
    EXPECT_EQ(first->length, 101);
    EXPECT_EQ(first->rightOffset, 29);

    // The same frames as the whole-recording extractor, in one piece or in small ones.
    AudioMelSpectrogram whole(16000, 128, 512, 160, 400, AudioMelSpectrogram::defaultPreemph, 1, 5.9604645e-8f,
                              AudioMelSpectrogram::LogFloorMode::additive, false);
    const auto reference = whole.computeFlatTransposed(audio, 0, AudioMelSpectrogram::PaddingMode::center);
    ASSERT_EQ(reference.melLength, 101);
    for (int64_t i = 0; i < 101 * 128; i += 97)
        EXPECT_NEAR(first->features[static_cast<size_t>(i)], reference.mel[static_cast<size_t>(i)], 1e-3) << i;
    Nemotron3StreamingFrontend pieces(Nemotron3Config::fast());
    for (size_t at = 0; at < audio.size(); at += 333) {
        pieces.append(std::span(audio).subspan(at, std::min<size_t>(333, audio.size() - at)));
        EXPECT_FALSE(pieces.nextChunk(false));
    }
    const auto again = pieces.nextChunk(true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->features, first->features);
}

struct Nemotron3Levels {
    testing::Nemotron3Stand stand;
    Nemotron3Diarizer diarizer;
    static std::pair<float, float> levels() {
        const auto options = testing::calibratedOptions();
        return {options.silence, options.split};
    }
    explicit Nemotron3Levels(Nemotron3Config config = Nemotron3Config::fast())
        : stand(config, MLMultiArrayDataType::float32, std::nullopt, levels()), diarizer(config, stand.load()) {}
};

TEST(Nemotron3Diarizer, TheTwoSpeakerRecordingStreamedOrWholeGivesTheSameSegments) {
    const auto audio = testing::twoSpeakerRecording();  // 12 s: quiet 1-4 s and 8-10 s, loud 5-8 s
    Nemotron3Levels f;
    const auto [whole, frames] = f.diarizer.processComplete(audio);
    EXPECT_EQ(frames, (static_cast<int64_t>(audio.size()) + 112) / 160 + 1);
    EXPECT_EQ(f.diarizer.lastProfile().chunkCount, (frames + 71) / 72);
    const auto segments = Nemotron3Diarizer::segments(whole, frames, 8, 0.5f, 0.01f, 0.05f);
    ASSERT_EQ(segments.size(), 3u);
    const std::vector<std::tuple<int64_t, float, float>> expected = {{0, 1.0f, 4.0f}, {1, 5.0f, 8.0f}, {0, 8.0f, 10.0f}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(segments[i].speakerIndex, std::get<0>(expected[i])) << i;
        EXPECT_NEAR(segments[i].startSeconds, std::get<1>(expected[i]), 0.03) << i;
        EXPECT_NEAR(segments[i].endSeconds, std::get<2>(expected[i]), 0.03) << i;
    }

    // Streamed in uneven pieces: the same probabilities, as many frames as the audio has.
    f.diarizer.reset();
    std::vector<Nemotron3ChunkResult> results;
    size_t at = 0, piece = 1;
    while (at < audio.size()) {
        const size_t n = std::min(piece, audio.size() - at);
        f.diarizer.appendAudio(std::span(audio).subspan(at, n));
        auto some = f.diarizer.processBufferedAudio();
        results.insert(results.end(), some.begin(), some.end());
        at += n;
        piece = piece * 13 % 7001 + 1;
    }
    auto rest = f.diarizer.finishStream();
    results.insert(results.end(), rest.begin(), rest.end());
    EXPECT_EQ(f.diarizer.streamedFrameCount(), frames);
    const auto streamed = nemotron3Flatten(results);
    ASSERT_EQ(streamed.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(streamed[i], whole[i], 1e-6) << i;
    EXPECT_TRUE(f.diarizer.finishStream().empty());
    f.diarizer.appendAudio(audio);
    f.diarizer.appendAudio(audio);
    EXPECT_EQ(f.stand.log.log->messagesContaining("Audio appended after finishStream is ignored").size(), 1u);
    EXPECT_TRUE(f.diarizer.processBufferedAudio().empty());
}

TEST(Nemotron3Diarizer, OneSecondStreamsOneHundredAndOneFrames) {
    Nemotron3Levels f;
    const auto audio = testing::sortformerNoise(16000, 0.02f);
    f.diarizer.appendAudio(audio);
    EXPECT_TRUE(f.diarizer.processBufferedAudio().empty());
    EXPECT_EQ(f.diarizer.frontend().melFramesComputed(), 99);
    const auto rest = f.diarizer.finishStream();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].frameCount, 72);
    EXPECT_EQ(rest[1].frameCount, 29) << "capped to the mel frames received";
    EXPECT_EQ(f.diarizer.streamedFrameCount(), 101);
}

TEST(Nemotron3Diarizer, TheSpeechMaskSkipsChunksWithoutTouchingTheState) {
    const auto audio = testing::twoSpeakerRecording();
    Nemotron3Levels f;
    const auto [all, frames] = f.diarizer.processComplete(audio, std::vector<bool>(1201, false));
    EXPECT_EQ(f.diarizer.lastProfile().chunkCount, 0);
    EXPECT_EQ(f.diarizer.lastProfile().skippedChunks, (frames + 71) / 72);
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(f.diarizer.state(), Nemotron3StreamingState(f.diarizer.config()));

    // A mask of speech for the first 3 s only: chunks whose core starts past it are skipped.
    std::vector<bool> mask(300, true);
    const auto [some, count] = f.diarizer.processComplete(audio, mask);
    EXPECT_EQ(count, frames);
    EXPECT_EQ(f.diarizer.lastProfile().chunkCount, (300 + 71) / 72);
    EXPECT_EQ(f.diarizer.lastProfile().chunkCount + f.diarizer.lastProfile().skippedChunks, (frames + 71) / 72);
    EXPECT_EQ(some[150 * 8], 0.9f) << "slot 0 speaks at 1.5 s";
    EXPECT_EQ(some[600 * 8 + 1], 0.0f) << "the loud part lies past the mask";

    const auto [none, zero] = f.diarizer.processComplete({});
    EXPECT_EQ(zero, 0);
    EXPECT_TRUE(none.empty());
}

TEST(Nemotron3Diarizer, SegmentsOfRunsAboveTheThreshold) {
    const std::vector<float> p = {0.6f, 0.6f, 0.4f};
    EXPECT_EQ(Nemotron3Diarizer::segments(p, 3, 1, 0.5f, 0.01f, 0.02f), (std::vector<Nemotron3Segment>{{0, 0.0f, 0.02f}}));
    EXPECT_TRUE(Nemotron3Diarizer::segments(p, 3, 1, 0.5f, 0.01f, 0.021f).empty());
    // Two slots starting together keep slot order; a run reaching the end ends at the last frame's end.
    const std::vector<float> two = {0.9f, 0.9f, 0.1f, 0.9f, 0.9f, 0.9f};
    EXPECT_EQ(Nemotron3Diarizer::segments(two, 3, 2, 0.5f, 0.01f, 0.0f),
              (std::vector<Nemotron3Segment>{{0, 0.0f, 0.01f}, {1, 0.0f, 0.03f}, {0, 0.02f, 0.03f}}));
}

}  // namespace
}  // namespace teglo
