#include <gtest/gtest.h>

#include <atomic>

#include "Support/ModelBundles.hpp"
#include "Support/SentencePieceModels.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudioTests/Support/PocketTtsFrameModels.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsFrameGenerator.hpp"

namespace teglo {
namespace {
namespace framegenerator {

namespace S = PocketTtsSynthesizer;
using DT = MLMultiArrayDataType;
using testing::feature;

using PocketTtsFrameModels = testing::PocketTtsFrameModels;

std::vector<S::AudioFrame> run(S::StreamingGenerator& g, PocketTtsFrameModels& models) {
    std::vector<S::AudioFrame> frames;
    int64_t chunk = -1;
    g.generate(
        [&](S::AudioFrame frame) {
            if (frame.chunkIndex != chunk) chunk = frame.chunkIndex;
            frames.push_back(std::move(frame));
        },
        {});
    (void)models;
    return frames;
}

const std::string longText = "a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a.";

TEST(PocketTtsFrameGenerator, AChunkEndsItsTailAfterTheEndOfSpeech) {
    // A long sentence has one frame after the end of speech (tail 3); a short one three (tail 5).
    struct Case { std::string text; int64_t eosAt; int64_t lastFrame; };
    for (const auto& c : {Case{longText, 40, 42}, Case{"a a.", 2, 6}}) {
        SCOPED_TRACE(c.text);
        PocketTtsFrameModels models(c.eosAt);
        auto g = models.generator({{c.text, false}});
        ASSERT_GT(S::estimateMaxFrames(c.text), c.lastFrame + 1);
        const auto frames = run(*g, models);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().frameIndex, c.lastFrame);
        EXPECT_EQ(frames.size(), static_cast<std::size_t>(c.lastFrame + 1));
        EXPECT_EQ(models.steps, c.lastFrame + 2) << "the step after the tail is made, its frame is not";
        EXPECT_EQ(frames.front().samples.size(), 1920u);
        EXPECT_FALSE(frames.front().utteranceIndex.has_value());
    }
}

TEST(PocketTtsFrameGenerator, ALogitOfExactlyTheThresholdIsNoEndAndTheEstimateEndsTheChunk) {
    PocketTtsFrameModels models(std::nullopt, -4.0f);
    auto g = models.generator({{"a a a.", false}});
    const auto frames = run(*g, models);
    EXPECT_EQ(static_cast<int64_t>(frames.size()), S::estimateMaxFrames("a a a.")) << "no end of speech: the estimate";
}

TEST(PocketTtsFrameGenerator, TheCacheLimitsAChunkAndFailsWhenItCutsTheTail) {
    // No end of speech, or one at step 10 whose tail of 3 needs 13 positions where 12 are left.
    for (std::optional<int64_t> eos : {std::optional<int64_t>{}, std::optional<int64_t>{10}}) {
        PocketTtsFrameModels models(eos);
        auto probe = models.generator({{longText, false}});
        const auto tokens = static_cast<int64_t>(
            probe->constants.tokenizer.encode(S::normalizeText(longText, false, PocketTtsLanguage::english).text).size());
        auto g = models.generator({{longText, false}}, 500 - tokens);  // the text's tokens take it to 500
        std::vector<S::AudioFrame> frames;
        std::string message;
        try {
            g->generate([&](S::AudioFrame f) { frames.push_back(std::move(f)); }, {});
        } catch (const PocketTTSError& error) {
            message = error.as<PocketTTSError::ProcessingFailed>()->message;
        }
        EXPECT_EQ(frames.size(), 12u);
        EXPECT_EQ(message, "PocketTTS generation exhausted the KV cache before completing the text: conditioning ended at "
                           "position 500, capacity 512");
    }
    // An end of speech at 8 with its tail of 3 fits in the 12 positions: the chunk is complete.
    PocketTtsFrameModels fits(8);
    auto probe = fits.generator({{longText, false}});
    const auto tokens = static_cast<int64_t>(
        probe->constants.tokenizer.encode(S::normalizeText(longText, false, PocketTtsLanguage::english).text).size());
    EXPECT_EQ(run(*fits.generator({{longText, false}}, 500 - tokens), fits).size(), 11u);

    PocketTtsFrameModels full(std::nullopt);
    auto g = full.generator({{"a.", false}}, 510);
    EXPECT_THROW(run(*g, full), PocketTTSError);
    EXPECT_EQ(full.steps, 0) << "capacity 0: the error comes without a step";
}

TEST(PocketTtsFrameGenerator, ChunksRestartTheirFramesAndTheStreamDeliversThemInOrder) {
    PocketTtsFrameModels models(2);
    auto stream = S::makeStream(models.generator({{"a a a.", false}, {"a a.", true}}));
    std::vector<S::AudioFrame> frames;
    while (auto frame = stream.next()) frames.push_back(std::move(*frame));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().chunkIndex, 0);
    EXPECT_EQ(frames.back().chunkIndex, 1);
    EXPECT_EQ(frames.back().chunkCount, 2);
    std::size_t second = 0;
    while (frames[second].chunkIndex == 0) ++second;
    EXPECT_EQ(frames[second].frameIndex, 0);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].samples[0], static_cast<float>(i + 1));

    // The same seed gives the same frames; the second chunk's noise continues the first's.
    PocketTtsFrameModels again(2);
    auto replay = S::makeStream(again.generator({{"a a a.", false}, {"a a.", true}}));
    std::vector<S::AudioFrame> repeated;
    while (auto frame = replay.next()) repeated.push_back(std::move(*frame));
    EXPECT_EQ(repeated, frames);
    EXPECT_NE(frames[second].samples[1], frames[0].samples[1]);
}

TEST(PocketTtsFrameGenerator, AStopEndsTheRunAfterTheStepInProgressWithoutAnError) {
    PocketTtsFrameModels models(std::nullopt);
    auto g = models.generator({{longText, false}, {"a a.", true}});
    std::stop_source stop;
    std::vector<S::AudioFrame> frames;
    EXPECT_NO_THROW(g->generate(
        [&](S::AudioFrame frame) {
            frames.push_back(std::move(frame));
            if (frames.size() == 3) stop.request_stop();
        },
        stop.get_token()));
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(models.steps, 3) << "no model step after the stop";
}

}  // namespace framegenerator
}  // namespace
}  // namespace teglo
