#include <gtest/gtest.h>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSessionSetup.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudioTests/Support/PocketTtsLoadedPack.hpp"

namespace teglo {
namespace {
namespace statesession {

namespace S = PocketTtsSynthesizer;
using L = PocketTtsLanguage;
using P = PocketTtsModelPlacement;
using testing::PocketTtsLoadedPack;

const PocketTtsVoiceData noVoice{{}, 0, std::nullopt};
const PocketTtsVoiceData clonedVoice{std::vector<float>(2 * 1024, 0.75f), 2, std::nullopt};

std::vector<S::AudioFrame> drain(PocketTtsSession& session) {
    std::vector<S::AudioFrame> frames;
    while (auto frame = session.frames().next()) frames.push_back(std::move(*frame));
    return frames;
}

std::shared_ptr<PocketTtsSession> open(PocketTtsLoadedPack& pack, const PocketTtsVoiceData& voice, std::optional<uint64_t> seed = 5) {
    return S::withModelStore(*pack.store, [&] { return S::makeSession(voice, 0.7f, seed, L::english); });
}

/// The utterance of every frame.
std::vector<int64_t> utterances(const std::vector<S::AudioFrame>& frames) {
    std::vector<int64_t> out;
    for (const auto& f : frames) out.push_back(f.utteranceIndex.value_or(-1));
    return out;
}

TEST(PocketTtsStateSession, AStatePlacedStoreGivesAStateSessionThatTakesTextsOverTime) {
    PocketTtsLoadedPack pack(P::aneState);
    auto session = open(pack, noVoice);
    EXPECT_EQ(session->maxTokensPerChunk(), 511) << "the set-up asks for 512; an empty voice leaves 511";
    session->enqueue("a a.");
    std::vector<S::AudioFrame> frames{*session->frames().next()};
    session->enqueue(" \n ");
    session->enqueue("a a.");
    session->enqueue("a a a.");
    session->finish();
    for (auto& f : drain(*session)) frames.push_back(std::move(f));
    const auto u = utterances(frames);
    ASSERT_FALSE(u.empty());
    EXPECT_TRUE(std::is_sorted(u.begin(), u.end()));
    EXPECT_EQ(u.front(), 0);
    EXPECT_EQ(u.back(), 2) << "the blank text counts for nothing";
    for (const auto& f : frames) EXPECT_EQ(f.samples.size(), 1920u);

    // A voice without a prompt: the caches are cleared once, and each chunk starts at position 0
    // with its own tokens ("a a." is three tokens after normalisation, "a a a." four).
    EXPECT_EQ(pack.hub.logged("Session state voice snapshot ready at position 0").size(), 1u);
    const auto prefills = pack.hub.logged("State KV prefilled to position ");
    ASSERT_EQ(prefills.size(), 3u);
    EXPECT_EQ(prefills[0], prefills[1]);
    EXPECT_NE(prefills[1], prefills[2]);
}

TEST(PocketTtsStateSession, TheSameSeedGivesTheSameFramesAndEveryChunkRestoresTheVoice) {
    std::vector<std::vector<S::AudioFrame>> runs;
    for (int run = 0; run < 2; ++run) {
        PocketTtsLoadedPack pack(P::aneState);
        auto session = open(pack, clonedVoice, 11);
        EXPECT_EQ(session->voiceCachePosition(), 3);
        for (int i = 0; i < 2; ++i) session->enqueue("a a.");
        session->finish();
        runs.push_back(drain(*session));
        // The voice is conditioned once (its begin-before-voice row and two frames) and every
        // chunk starts from it.
        EXPECT_EQ(pack.hub.logged("Session state voice snapshot ready at position 3").size(), 1u);
        const auto prefills = pack.hub.logged("State KV prefilled to position ");
        ASSERT_EQ(prefills.size(), 2u);
        EXPECT_EQ(prefills[0], prefills[1]);
    }
    ASSERT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(PocketTtsStateSession, AStoredVoiceCacheIsRestoredWithoutConditioning) {
    PocketTtsLoadedPack pack(P::aneState);
    const auto voice = pack.store->voiceData("alba");
    auto session = open(pack, voice);
    EXPECT_EQ(session->voiceCachePosition(), 4);
    session->enqueue("a a.");
    session->finish();
    EXPECT_FALSE(drain(*session).empty());
    EXPECT_EQ(pack.hub.logged("Session state voice snapshot ready at position 4").size(), 1u);
}

TEST(PocketTtsStateSession, AVoiceThatCannotBeConditionedEndsTheFramesWithItsError) {
    struct Case {
        bool withBosBeforeVoice;
        PocketTtsVoiceData voice;
        std::string message;
    };
    const std::vector<Case> cases{
        {false, clonedVoice,
         "PocketTTS cloned-voice prefill requires bos_before_voice constant. Re-download the language pack."},
        {true, {std::vector<float>(1024, 0.5f), 3, std::nullopt}, "voice prompt has 1024 floats, expected 3072 for 3 frames"},
    };
    for (const auto& c : cases) {
        PocketTtsLoadedPack pack(P::aneState, L::english, c.withBosBeforeVoice);
        auto session = open(pack, c.voice);
        session->enqueue("a a.");
        session->finish();
        std::size_t frames = 0;
        EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>([&] { frames = drain(*session).size(); }), c.message);
        EXPECT_EQ(frames, 0u);
        EXPECT_TRUE(pack.hub.logged("State KV prefilled").empty()) << "no chunk was prefilled";
    }
}

TEST(PocketTtsStateSession, CreationReadsTheStoreAndFailsAtTheFirstMissingItem) {
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(
                  [] { S::makeStateSession(noVoice, 0.7f, 1, L::english, 512); }),
              "PocketTtsSynthesizer requires a model store context.");
    PocketTtsLoadedPack gpu(P::gpu);
    try {
        S::withModelStore(*gpu.store, [] { S::makeStateSession(noVoice, 0.7f, 1, L::english, 512); });
        ADD_FAILURE() << "no error";
    } catch (const PocketTTSError& error) {
        EXPECT_STREQ(error.what(), "Model PocketTTS state models not loaded not found");
    }
    PocketTtsLoadedPack state(P::aneState);
    const PocketTtsVoiceData full{std::vector<float>(510 * 1024, 0.0f), 510, std::nullopt};
    EXPECT_THROW(S::withModelStore(*state.store, [&] { S::makeStateSession(full, 0.7f, 1, L::english, 512); }), PocketTTSError)
        << "a voice of 511 positions leaves no room for a chunk";
}

TEST(PocketTtsStateSession, CancelEndsTheFramesWithoutError) {
    PocketTtsLoadedPack pack(P::aneState);
    auto session = open(pack, noVoice);
    session->enqueue(std::string(400, 'a'));
    ASSERT_TRUE(session->frames().next().has_value());
    session->cancel();
    EXPECT_NO_THROW(drain(*session));
    session->enqueue("a a.");
    EXPECT_FALSE(session->frames().next().has_value());
}

}  // namespace statesession
}  // namespace
}  // namespace teglo
