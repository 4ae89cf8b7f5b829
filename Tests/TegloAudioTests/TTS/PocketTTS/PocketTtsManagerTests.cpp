#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsManager.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudioTests/Support/PocketTtsLoadedPack.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace {
namespace pocketmanager {

namespace fs = std::filesystem;
using P = PocketTtsModelPlacement;
using testing::PocketTtsLoadedPack;

/// A manager over a cached synthetic pack, not yet initialised.
struct ManagedPack {
    explicit ManagedPack(P placement = P::gpu)
        : pack(placement),
          manager("alba", PocketTtsLanguage::english, pack.hub.models(), PocketTtsPrecision::fp16, placement, {},
                  pack.hub.options()) {}
    PocketTtsLoadedPack pack;
    PocketTtsManager manager;
};

std::vector<PocketTtsSynthesizer::AudioFrame> drain(daxel::AsyncStream<PocketTtsSynthesizer::AudioFrame> stream) {
    std::vector<PocketTtsSynthesizer::AudioFrame> frames;
    while (auto frame = stream.next()) frames.push_back(std::move(*frame));
    return frames;
}

std::vector<float> recording() {
    std::vector<float> samples(36000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 97) * 1e-3f;
    return samples;
}

TEST(PocketTtsManager, SynthesisWaitsForInitializeAndStopsAfterCleanup) {
    ManagedPack m;
    auto& manager = m.manager;
    const PocketTtsVoiceData voice{{}, 0, std::nullopt};
    const std::vector<std::function<void()>> calls{
        [&] { manager.synthesize("a a."); },
        [&] { manager.synthesize("a a.", voice); },
        [&] { manager.synthesizeDetailed("a a."); },
        [&] { manager.synthesizeStreaming("a a."); },
        [&] { manager.synthesizeStreaming("a a.", voice); },
        [&] { manager.makeSession(); },
        [&] { manager.makeSession(voice); },
    };
    const auto refuseAll = [&] {
        for (const auto& call : calls) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const PocketTTSError& error) {
                EXPECT_STREQ(error.what(), "Model PocketTTS model not initialized not found");
            }
        }
    };
    EXPECT_FALSE(manager.isAvailable());
    refuseAll();

    // An existing output file is removed before the readiness check.
    testing::TemporaryFolder folder("pocket-manager");
    const fs::path out = folder.path / "out.wav";
    std::ofstream(out) << "old";
    EXPECT_THROW(manager.synthesizeToFile("a a.", out), PocketTTSError);
    EXPECT_FALSE(fs::exists(out));

    m.pack.hub.run([&] { manager.initialize(); });
    EXPECT_TRUE(manager.isAvailable());
    manager.synthesizeToFile("a a.", out);
    const auto bytes = fs::file_size(out);
    EXPECT_GT(bytes, 44u);
    EXPECT_EQ(m.pack.hub.logged("Saved synthesized audio to: out.wav").size(), 1u);
    EXPECT_EQ(manager.synthesize("a a.").size(), bytes) << "one WAV file of the same length";
    EXPECT_FALSE(drain(manager.synthesizeStreaming("a a.")).empty());

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    refuseAll();
    m.pack.hub.run([&] { manager.initialize(); });
    EXPECT_EQ(m.pack.hub.logged("PocketTtsManager initialized").size(), 2u);
    EXPECT_EQ(m.pack.hub.logged("Loaded cond_prefill.mlmodelc").size(), 2u)
        << "once by the pack's own store, once by the manager's: cleanup keeps the models";
    EXPECT_EQ(manager.synthesize("a a.").size(), bytes);
}

TEST(PocketTtsManager, ACallWithoutAVoiceTakesTheDefaultVoiceOfThatMoment) {
    ManagedPack m;
    m.pack.hub.run([&] { m.manager.initialize(); });
    EXPECT_NO_THROW(m.manager.synthesize("a a."));
    m.manager.setDefaultVoice("");
    EXPECT_ANY_THROW(m.manager.synthesize("a a.")) << "no voice of that name";
    EXPECT_NO_THROW(m.manager.synthesize("a a.", std::string("alba")));
}

TEST(PocketTtsManager, ASessionTakesThreeTextsAndASavedCloneSpeaksAsTheOriginal) {
    for (const auto placement : {P::gpu, P::ane, P::aneState}) {
        SCOPED_TRACE(std::string(rawValue(placement)));
        ManagedPack m(placement);
        // Cloning needs no initialisation.
        const auto samples = recording();
        const auto cloned = m.manager.cloneVoice(std::span<const float>(samples));
        EXPECT_EQ(cloned.promptLength, 19);
        testing::TemporaryFolder folder("pocket-manager-clone");
        PocketTtsManager::saveClonedVoice(cloned, folder.path / "me.voice");
        const auto reloaded = PocketTtsManager::loadClonedVoice(folder.path / "me.voice");
        EXPECT_EQ(reloaded, cloned);

        m.pack.hub.run([&] { m.manager.initialize(); });
        std::vector<std::vector<PocketTtsSynthesizer::AudioFrame>> runs;
        for (const auto* voice : {&cloned, &reloaded}) {
            auto session = m.manager.makeSession(*voice, 0.7f, 21);
            for (const char* text : {"a a.", "a a a.", "a."}) session->enqueue(text);
            session->finish();
            std::vector<PocketTtsSynthesizer::AudioFrame> frames;
            while (auto frame = session->frames().next()) frames.push_back(std::move(*frame));
            runs.push_back(std::move(frames));
        }
        ASSERT_FALSE(runs[0].empty());
        EXPECT_EQ(runs[0].front().utteranceIndex, 0);
        EXPECT_EQ(runs[0].back().utteranceIndex, 2);
        EXPECT_EQ(runs[0], runs[1]) << "the same seed and the same voice values";
    }
}

TEST(PocketTtsManager, CloningToAFileSavesTheVoiceItReturns) {
    ManagedPack m;
    testing::TemporaryFolder folder("pocket-manager-file");
    const auto wav = AudioWAV::data(recording(), 24000, false);
    std::ofstream(folder.path / "in.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    EXPECT_FALSE(m.manager.isVoiceCloningAvailable()) << "the pack's folder is known once initialised";
    const auto voice = m.manager.cloneVoiceToFile(folder.path / "in.wav", folder.path / "out.voice");
    EXPECT_EQ(PocketTtsManager::loadClonedVoice(folder.path / "out.voice"), voice);
    m.pack.hub.run([&] { m.manager.initialize(); });
    EXPECT_TRUE(m.manager.isVoiceCloningAvailable());
    EXPECT_EQ(m.manager.cloneVoice(folder.path / "in.wav"), voice);
}

TEST(PocketTtsManager, TheStoreClonesWithItsEncoderAndTheProjectionOfTheSharedOne) {
    ManagedPack m;
    auto& store = m.manager.modelStore();
    const auto samples = recording();
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ModelNotFound>([&] { store.cloneVoice(std::span<const float>(samples)); }),
              "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first.");

    // English clones through the shared encoder: once the pack's folder is known and both
    // matrices are there (here zeros), the prompt goes through them.
    const auto write = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << std::string(32768 * 4, '\0');
    };
    write(PocketTtsResourceDownloader::repositoryRoot(m.pack.hub.models()) / "encoder_recover_pinv.bin");
    write(m.pack.root / "constants_bin/speaker_proj_weight.bin");
    const auto plain = m.manager.cloneVoice(std::span<const float>(samples));
    EXPECT_FALSE(std::all_of(plain.audioPrompt.begin(), plain.audioPrompt.end(), [](float v) { return v == 0.0f; }))
        << "before initialisation the store knows no pack folder: no projection";
    m.pack.hub.run([&] { m.manager.initialize(); });
    const auto projected = m.manager.cloneVoice(std::span<const float>(samples));
    EXPECT_EQ(projected.promptLength, plain.promptLength);
    EXPECT_TRUE(std::all_of(projected.audioPrompt.begin(), projected.audioPrompt.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace pocketmanager
}  // namespace
}  // namespace teglo
