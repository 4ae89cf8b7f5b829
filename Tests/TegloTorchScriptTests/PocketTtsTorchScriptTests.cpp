#include <gtest/gtest.h>

#include "../TegloAudioTests/Support/PocketTtsLoadedPack.hpp"
#include "Support/TorchScriptPocketTts.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsManager.hpp"

namespace teglo {
namespace {
namespace pocketts {

namespace S = PocketTtsSynthesizer;
using L = PocketTtsLanguage;
using P = PocketTtsModelPlacement;

const std::string sentence = "a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a.";

/// A manager over the TorchScript pack of one placement, initialised.
struct TorchPack {
    explicit TorchPack(P placement)
        : root(PocketTtsResourceDownloader::languageRoot(PocketTtsResourceDownloader::repositoryRoot(hub.models()), L::english)),
          manager("alba", L::english, hub.models(), PocketTtsPrecision::fp16, placement, {}, hub.options()) {
        TorchScript::install();
        testing::TorchScriptPocketTts::write(root, 6, std::string(rawValue(placement)));
        testing::SyntheticPocketPack::writeVoice(root, "alba", 6, 4);
        hub.run([&] { manager.initialize(); });
    }
    testing::ModelHubFixture hub;
    std::filesystem::path root;
    PocketTtsManager manager;
};

void expectSameSamples(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-5) << i;
}

TEST(PocketTtsTorchScript, TheNetworksSpeakAsTheScriptedPackForOneSeed) {
    for (const auto placement : {P::gpu, P::aneState}) {
        SCOPED_TRACE(std::string(rawValue(placement)));
        TorchPack torch(placement);
        testing::PocketTtsLoadedPack scripted(placement);
        const auto speak = [&](PocketTtsModelStore& store) {
            return S::withModelStore(store, [] { return S::synthesize(sentence + " " + sentence, std::string("alba"), 0.7f, 9,
                                                                      false, 512, L::english); });
        };
        const auto a = speak(torch.manager.modelStore());
        const auto b = speak(*scripted.store);
        EXPECT_GT(a.frameCount, 0);
        EXPECT_EQ(a.frameCount, b.frameCount);
        expectSameSamples(a.samples, b.samples);
        EXPECT_EQ(a.audio.size(), 44 + 2 * a.samples.size());
    }
}

TEST(PocketTtsTorchScript, AClonedVoiceSpeaksInASessionAsWithTheScriptedEncoder) {
    std::vector<float> recording(36000);
    for (std::size_t i = 0; i < recording.size(); ++i) recording[i] = static_cast<float>(i % 89) * 1e-3f;
    TorchPack torch(P::aneState);
    testing::PocketTtsLoadedPack scripted(P::aneState);
    const auto cloned = torch.manager.cloneVoice(std::span<const float>(recording));
    scripted.store->loadMimiEncoderIfNeeded();
    const auto reference = scripted.store->cloneVoice(std::span<const float>(recording));
    EXPECT_EQ(cloned.promptLength, 19);
    expectSameSamples(cloned.audioPrompt, reference.audioPrompt);

    // The two backends speak the clone alike in a session of three texts.
    const auto speak = [](PocketTtsModelStore& store, const PocketTtsVoiceData& voice) {
        auto session = S::withModelStore(store, [&] { return S::makeSession(voice, 0.7f, 4, L::english); });
        for (const char* text : {"a a.", "a a a.", "a."}) session->enqueue(text);
        session->finish();
        std::vector<S::AudioFrame> frames;
        while (auto frame = session->frames().next()) frames.push_back(std::move(*frame));
        return frames;
    };
    const auto a = speak(torch.manager.modelStore(), cloned);
    const auto b = speak(*scripted.store, reference);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.front().utteranceIndex, 0);
    EXPECT_EQ(a.back().utteranceIndex, 2);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].utteranceIndex, b[i].utteranceIndex);
        expectSameSamples(a[i].samples, b[i].samples);
    }
}

}  // namespace pocketts
}  // namespace
}  // namespace teglo
