#include <gtest/gtest.h>

#include <functional>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSynthesizer.hpp"
#include "TegloAudio/TTS/Shared/AudioPostProcessor.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudioTests/Support/PocketTtsLoadedPack.hpp"

namespace teglo {
namespace {
namespace synthesizer {

namespace S = PocketTtsSynthesizer;
using L = PocketTtsLanguage;
using P = PocketTtsModelPlacement;
using testing::PocketTtsLoadedPack;

const PocketTtsVoiceData noVoice{{}, 0, std::nullopt};
// Two sentences of the preferred chunk size: two chunks.
const std::string sentence = "a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a.";
const std::string twoSentences = sentence + " " + sentence;

std::vector<S::AudioFrame> drain(daxel::AsyncStream<S::AudioFrame> stream) {
    std::vector<S::AudioFrame> frames;
    while (auto frame = stream.next()) frames.push_back(std::move(*frame));
    return frames;
}

TEST(PocketTtsSynthesizer, EveryOperationNeedsABoundStoreAndABudgetBeforeAnyModel) {
    const std::vector<std::function<void()>> calls{
        [] { S::synthesizeStreaming("a", noVoice, 0.7f, 1, 50, L::english); },
        [] { S::synthesizeStreaming("a", std::string("alba"), 0.7f, 1, 50, L::english); },
        [] { S::synthesize("a", noVoice, 0.7f, 1, true, 50, L::english); },
        [] { S::synthesize("a", std::string("alba"), 0.7f, 1, true, 50, L::english); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(call),
                  "PocketTtsSynthesizer requires a model store context.");

    // A store with nothing loaded: the budget is refused before the missing constants are seen.
    testing::ModelHubFixture hub;
    PocketTtsModelStore empty(L::english, hub.models(), PocketTtsPrecision::fp16, P::gpu, {}, hub.options());
    for (const auto& call : std::vector<std::function<void()>>{
             [] { S::synthesizeStreaming("a", noVoice, 0.7f, 1, 0, L::english); },
             [] { S::synthesize("a", noVoice, 0.7f, 1, false, 0, L::english); }})
        EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>([&] { S::withModelStore(empty, call); }),
                  "PocketTTS maxTokensPerChunk must be greater than zero");
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ModelNotFound>(
                  [&] { S::withModelStore(empty, [] { S::synthesizeStreaming("a", noVoice, 0.7f, 1, 50, L::english); }); }),
              "PocketTTS constants not loaded");
}

TEST(PocketTtsSynthesizer, ASyntheticPackSpeaksTwoSentencesOnEveryPlacement) {
    for (const auto placement : {P::gpu, P::ane, P::aneState}) {
        SCOPED_TRACE(std::string(rawValue(placement)));
        PocketTtsLoadedPack pack(placement);
        const auto run = [&](auto body) { return S::withModelStore(*pack.store, body); };

        const auto result = run([] { return S::synthesize(twoSentences, std::string("alba"), 0.7f, 7, false, 512, L::english); });
        ASSERT_GT(result.frameCount, 0);
        EXPECT_EQ(result.samples.size(), static_cast<std::size_t>(result.frameCount) * 1920);
        EXPECT_EQ(result.audio.size(), 44 + 2 * result.samples.size());
        EXPECT_EQ(std::string(result.audio.begin(), result.audio.begin() + 4), "RIFF");
        EXPECT_FALSE(result.eosStep.has_value());

        // The stream gives the same frames; the one-shot samples are theirs, unchanged.
        const auto frames = drain(run([] { return S::synthesizeStreaming(twoSentences, std::string("alba"), 0.7f, 7, 512, L::english); }));
        ASSERT_EQ(static_cast<int64_t>(frames.size()), result.frameCount);
        std::vector<float> joined;
        for (const auto& f : frames) joined.insert(joined.end(), f.samples.begin(), f.samples.end());
        EXPECT_EQ(joined, result.samples);
        EXPECT_EQ(frames.front().chunkCount, 2) << "one chunk per sentence";
        EXPECT_EQ(frames.back().chunkIndex, 1);
        for (const auto& f : frames)
            EXPECT_EQ(f.utteranceIndex, placement == P::aneState ? std::optional<int64_t>(0) : std::nullopt);

        // De-essing changes the samples, not their number; the WAV file is the de-essed samples.
        const auto deEssed = run([] { return S::synthesize(twoSentences, std::string("alba"), 0.7f, 7, true, 512, L::english); });
        EXPECT_EQ(deEssed.samples.size(), result.samples.size());
        EXPECT_NE(deEssed.samples, result.samples);
        auto expected = result.samples;
        AudioPostProcessor::applyTtsPostProcessing(expected, 24000, -3, false);
        EXPECT_EQ(deEssed.samples, expected);
    }
}

TEST(PocketTtsSynthesizer, ASeedRepeatsTheSamplesAndNoSeedDrawsAFreshOne) {
    for (const auto placement : {P::gpu, P::aneState}) {
        SCOPED_TRACE(std::string(rawValue(placement)));
        PocketTtsLoadedPack pack(placement);
        const auto speak = [&](std::optional<uint64_t> seed) {
            return S::withModelStore(*pack.store, [&] { return S::synthesize("a a.", noVoice, 0.7f, seed, false, 512, L::english); });
        };
        EXPECT_EQ(speak(3).samples, speak(3).samples);
        EXPECT_NE(speak(3).samples, speak(4).samples);
        EXPECT_NE(speak(std::nullopt).samples, speak(std::nullopt).samples);
    }
}

TEST(PocketTtsSynthesizer, AnEmptyTextIsOneChunkForTheGeneratorAndNothingForAStateSession) {
    for (const auto placement : {P::gpu, P::aneState}) {
        PocketTtsLoadedPack pack(placement);
        const auto result = S::withModelStore(*pack.store, [] { return S::synthesize("", noVoice, 0.7f, 1, true, 512, L::english); });
        if (placement == P::gpu) {
            EXPECT_GT(result.frameCount, 0);
            EXPECT_LE(result.frameCount, 25);
        } else {
            EXPECT_EQ(result.frameCount, 0);
            EXPECT_TRUE(result.samples.empty());
            EXPECT_EQ(result.audio.size(), 44u) << "a WAV file with an empty data chunk";
        }
    }
}

TEST(PocketTtsSynthesizer, ALaterFailureEndsTheStreamAndIsThrownByTheOneShotCall) {
    // A cloned voice whose prompt is shorter than its frame count is refused when its chunk is
    // conditioned, before any model reads past the prompt.
    PocketTtsLoadedPack pack(P::gpu);
    const PocketTtsVoiceData shortPrompt{std::vector<float>(1024, 0.1f), 3, std::nullopt};
    auto stream = S::withModelStore(*pack.store, [&] { return S::synthesizeStreaming("a a.", shortPrompt, 0.7f, 1, 512, L::english); });
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>([&] { drain(std::move(stream)); }),
              "voice prompt has 1024 floats, expected 3072 for 3 frames");
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>([&] {
                  S::withModelStore(*pack.store, [&] { S::synthesize("a a.", shortPrompt, 0.7f, 1, false, 512, L::english); });
              }),
              "voice prompt has 1024 floats, expected 3072 for 3 frames");
}

TEST(PocketTtsSynthesizer, TheOneShotCallLogsItsFramesAndDuration) {
    PocketTtsLoadedPack pack(P::gpu);
    const auto result = S::withModelStore(*pack.store, [] { return S::synthesize("a a.", noVoice, 0.7f, 1, false, 512, L::english); });
    EXPECT_EQ(pack.hub.logged("Generated " + std::to_string(result.frameCount) + " frames in ").size(), 1u);
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2fs", static_cast<double>(result.samples.size()) / 24000);
    EXPECT_EQ(pack.hub.logged(std::string("Audio duration: ") + duration).size(), 1u);
    EXPECT_EQ(pack.hub.logged("PocketTTS synthesizing with custom voice: 'a a.'").size(), 1u);
}

}  // namespace synthesizer
}  // namespace
}  // namespace teglo
