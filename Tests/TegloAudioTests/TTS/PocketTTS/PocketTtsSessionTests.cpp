#include <gtest/gtest.h>

#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"
#include "TegloAudioTests/Support/PocketTtsFrameModels.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"

namespace teglo {
namespace {
namespace session {

namespace S = PocketTtsSynthesizer;
using testing::PocketTtsFrameModels;

std::vector<S::AudioFrame> drain(PocketTtsSession& session) {
    std::vector<S::AudioFrame> frames;
    while (auto frame = session.frames().next()) frames.push_back(std::move(*frame));
    return frames;
}

/// (utterance, chunk, frame) of every frame.
std::vector<std::tuple<int64_t, int64_t, int64_t>> indices(const std::vector<S::AudioFrame>& frames) {
    std::vector<std::tuple<int64_t, int64_t, int64_t>> out;
    for (const auto& f : frames) out.emplace_back(f.utteranceIndex.value_or(-1), f.chunkIndex, f.frameIndex);
    return out;
}

const std::string longText = "a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a.";

TEST(PocketTtsSession, TextsAreUtterancesInOrderAndBlankTextsCountForNothing) {
    PocketTtsFrameModels models(2);  // end of speech at step 2 of every chunk; "a a." keeps 3 frames after it
    auto session = models.session();
    session->enqueue("a a.");
    session->enqueue("  \n \t ");
    session->enqueue("a a.");
    session->finish();
    session->enqueue("a a.");  // after finish: dropped
    const auto frames = drain(*session);
    std::vector<std::tuple<int64_t, int64_t, int64_t>> expected;
    for (int64_t u : {0, 1})
        for (int64_t f = 0; f <= 6; ++f) expected.emplace_back(u, 0, f);
    EXPECT_EQ(indices(frames), expected);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].samples.size(), 1920u);
        EXPECT_EQ(frames[i].samples[0], static_cast<float>(i + 1)) << "the Mimi state runs on across utterances";
        EXPECT_EQ(frames[i].chunkCount, 1);
    }
}

TEST(PocketTtsSession, ThreeTextsOverTimeAndATextOfTwoChunks) {
    PocketTtsFrameModels models(2);
    auto session = models.session();
    // The second text is two sentences of the chunk's preferred size: two chunks.
    const std::string twoSentences = longText + " " + longText;
    std::vector<S::AudioFrame> frames;
    session->enqueue("a a.");
    for (int i = 0; i < 7; ++i) frames.push_back(*session->frames().next());
    session->enqueue(twoSentences);
    session->enqueue("a a.");
    session->finish();
    for (auto& f : drain(*session)) frames.push_back(std::move(f));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().utteranceIndex, 2);
    std::vector<int64_t> chunkCounts;
    for (const auto& f : frames)
        if (f.frameIndex == 0) chunkCounts.push_back(f.chunkCount);
    EXPECT_EQ(chunkCounts, (std::vector<int64_t>{1, 2, 2, 1}));
    std::vector<int64_t> chunkIndices;
    for (const auto& f : frames)
        if (f.frameIndex == 0) chunkIndices.push_back(f.chunkIndex);
    EXPECT_EQ(chunkIndices, (std::vector<int64_t>{0, 0, 1, 0}));
}

TEST(PocketTtsSession, EveryChunkStartsFromTheVoiceAndTheSameSeedGivesTheSameFrames) {
    // A voice at 400: every chunk is prefilled on a copy of it, so each utterance has the same
    // room; two sessions of one seed give the same samples.
    std::vector<std::vector<S::AudioFrame>> runs;
    for (int run = 0; run < 2; ++run) {
        PocketTtsFrameModels models(std::nullopt);
        auto session = models.session(400, 9);
        EXPECT_EQ(session->voiceCachePosition(), 400);
        EXPECT_EQ(session->maxTokensPerChunk(), 111);
        for (int i = 0; i < 3; ++i) session->enqueue("a a a.");
        session->finish();
        runs.push_back(drain(*session));
    }
    ASSERT_EQ(runs[0].size(), static_cast<std::size_t>(3 * S::estimateMaxFrames("a a a.")));
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(PocketTtsSession, TheCacheBudgetFailsTheSessionAfterTheFramesDelivered) {
    // After a voice at 480 the first utterance ends its tail in the cache (frames 0-6); without
    // an end of speech the second runs out of cache before its estimate and fails the session.
    PocketTtsFrameModels models(2);
    auto session = models.session(480);
    session->enqueue("a.");
    std::vector<S::AudioFrame> frames;
    for (int i = 0; i < 7; ++i) frames.push_back(*session->frames().next());
    models.eosAt = -1;
    session->enqueue("a.");
    session->enqueue("a.");
    session->finish();
    const auto message = testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>([&] {
        while (auto f = session->frames().next()) frames.push_back(std::move(*f));
    });
    EXPECT_EQ(message.rfind("PocketTTS generation exhausted the KV cache before completing the text: conditioning ended at position ", 0),
              0u)
        << message;
    std::vector<int64_t> perUtterance(3, 0);
    for (const auto& f : frames) ++perUtterance.at(static_cast<std::size_t>(f.utteranceIndex.value_or(2)));
    const int64_t position = std::stoll(message.substr(message.rfind("position ") + 9));
    EXPECT_EQ(perUtterance, (std::vector<int64_t>{7, 512 - position, 0}))
        << "the frames before the failure stay delivered, the third text is dropped";
    session->enqueue("a.");  // after the end: dropped, and cancel returns at once
    session->cancel();
}

TEST(PocketTtsSession, AVoiceThatLeavesNoRoomMakesNoSession) {
    PocketTtsFrameModels models(std::nullopt);
    EXPECT_THROW(models.session(511), PocketTTSError);
}

TEST(PocketTtsSession, CancelLetsTheStepInProgressDeliverAndEndsWithoutError) {
    // The text ends within the cache: a test thread held off the processor between its first frame
    // and its cancel finds the text spoken to its end, not a cache run out.
    PocketTtsFrameModels models(300);
    auto session = models.session();
    session->enqueue(longText);
    ASSERT_TRUE(session->frames().next().has_value());
    session->cancel();  // returns once the loop has ended
    const auto stepsAtCancel = models.steps.load();
    std::vector<S::AudioFrame> rest;
    EXPECT_NO_THROW(rest = drain(*session));
    EXPECT_EQ(static_cast<int64_t>(rest.size()) + 1, models.mimiCalls.load()) << "every step made delivered its frame";
    EXPECT_EQ(models.steps.load(), stepsAtCancel);
    session->enqueue("a.");
    EXPECT_FALSE(session->frames().next().has_value());
    session->cancel();
}

TEST(PocketTtsSession, FinishOnAnEmptyQueueEndsAtOnceAndAConsumerLeavingStopsTheSession) {
    PocketTtsFrameModels models(std::nullopt);
    auto empty = models.session();
    empty->finish();
    EXPECT_FALSE(empty->frames().next().has_value());

    auto session = models.session();
    session->enqueue(longText);
    ASSERT_TRUE(session->frames().next().has_value());
    std::stop_source leave;
    leave.request_stop();
    EXPECT_FALSE(session->frames().next(leave.get_token()).has_value());
    session->cancel();  // the consumer's leaving already stopped it: this only waits
    const auto steps = models.steps.load();
    session->enqueue("a.");
    EXPECT_FALSE(session->frames().next().has_value());
    EXPECT_EQ(models.steps.load(), steps) << "the input closed with the output";
}

TEST(PocketTtsSession, TheThreadsACallStartsWorkWithTheStoreBoundForIt) {
    // A session and a stream started inside the binding keep it on their own threads, also after
    // the call has returned; started outside, they have none.
    testing::ModelHubFixture hub;
    PocketTtsModelStore store(PocketTtsLanguage::english, hub.models(), PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
    PocketTtsFrameModels models(2);
    auto session = S::withModelStore(store, [&] { return models.session(); });
    session->enqueue("a a.");
    session->finish();
    drain(*session);
    EXPECT_EQ(models.storeSeen.load(), &store);

    auto stream = S::withModelStore(store, [&] { return S::makeStream(models.generator({{"a a.", false}})); });
    models.storeSeen = nullptr;
    while (stream.next()) {
    }
    EXPECT_EQ(models.storeSeen.load(), &store);

    auto unbound = models.session();
    unbound->enqueue("a a.");
    unbound->finish();
    drain(*unbound);
    EXPECT_EQ(models.storeSeen.load(), nullptr);
}

}  // namespace session
}  // namespace
}  // namespace teglo
