#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../TegloAudioTests/Support/LogCapture.hpp"
#include "../TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "../TegloAudioTests/Support/TestAudio.hpp"
#include "Support/TorchScriptEnglishFrontEnd.hpp"
#include "Support/TorchScriptStyleTTS2.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2TextCleaner.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Manager.hpp"

namespace teglo {
namespace styletts2_torchscript_tests {

namespace fs = std::filesystem;

/// The fourteen networks, the G2P pair and the lexicon fixture in the default cache of a home
/// folder of the test's own, a half-second reference recording, and the hub out of reach.
class StyleTTS2OnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    StyleTTS2OnTorchScript() {
        environment.set("HOME", home.path.c_str());
        environment.set("CI", nullptr);
        environment.set("REGISTRY_URL", "http://127.0.0.1:9");
        ModelHub::setOfflineMode(true);
        const fs::path models = home.path / ".cache/tegloaudio/Models";
        testing::TorchScriptStyleTTS2::writeFolder(models / "styletts2");
        testing::writeEnglishFrontEnd(models);
        std::ofstream out(reference, std::ios::binary);
        testing::writePcm16WavHeader(out, 12000, 24000);
        for (int i = 0; i < 12000; ++i) {
            const auto value = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 150 * i / 24000.0));
            out.write(reinterpret_cast<const char*>(&value), 2);
        }
    }
    ~StyleTTS2OnTorchScript() override { ModelHub::setOfflineMode(false); }

    testing::TemporaryFolder home{"styletts2-torch"};
    testing::ScopedEnvironment environment;
    testing::LogCapture logs;
    fs::path reference = home.path / "voice.wav";
};

TEST_F(StyleTTS2OnTorchScript, SpeaksTextIPATokenIdsAndAPrecomputedMelAlike) {
    const auto manager = StyleTTS2Manager::downloadAndCreate();
    EXPECT_EQ(logs.log->messagesContaining("StyleTTS2 default models found in cache").size(), 1u);

    // Two frames a token, 300 samples a frame, the last 50 trimmed: the pad and 13 symbols.
    const std::string phonemes = "h\u0259l\u02C8o\u028A \u00F0\u02C8\u025B\u0279 .";
    const auto ids = StyleTTS2TextCleaner::encode(phonemes, true);
    ASSERT_EQ(ids.size(), 14u);
    const auto text = manager->synthesize("Hello there.", reference, 0.3f, 0.7f, 5);
    ASSERT_EQ(text.size(), 14u * 2 * 300 - 50);
    EXPECT_NEAR(testing::crossingRateAt24k(text), 200, 10);
    EXPECT_EQ(manager->synthesizeIPA(phonemes, reference, 0.3f, 0.7f, 5), text);
    EXPECT_EQ(manager->synthesize(ids, reference, 0.3f, 0.7f, 5), text);
    const auto mel = manager->referenceMel(reference);
    EXPECT_EQ(mel.frames, 41);
    EXPECT_EQ(manager->synthesize(ids, mel.mel, mel.frames, 0.3f, 0.7f, 5), text);

    // The seed and the weights reach the audio through the sampled style.
    EXPECT_NE(manager->synthesize(ids, mel.mel, mel.frames, 0.3f, 0.7f, 6), text);
    EXPECT_NE(manager->synthesize(ids, mel.mel, mel.frames, 0.9f, 0.7f, 5), text);
}

TEST_F(StyleTTS2OnTorchScript, LongTextGoesThroughTheBucketsInPieces) {
    StyleTTS2Manager manager;
    manager.initialize();
    std::string text, phonemes;
    for (int i = 0; i < 25; ++i) {
        text += "hello there, ";
        phonemes += std::string(i ? " " : "") + "h\u0259l\u02C8o\u028A \u00F0\u02C8\u025B\u0279 ,";
    }
    const auto pieces = PhonemeChunker::chunk(phonemes, 255);
    ASSERT_EQ(pieces.size(), 2u);
    size_t expected = 0;
    for (const auto& piece : pieces) expected += (StyleTTS2TextCleaner::encode(piece, true).size() * 2 * 300 - 50);
    EXPECT_EQ(manager.synthesize(text, reference).size(), expected);
    EXPECT_EQ(logs.log->messagesContaining("Loaded bert_fp16_t256.mlmodelc").size(), 1u);
    EXPECT_EQ(logs.log->messagesContaining("Loaded fused_diffusion_sampler_fp16_t256.mlmodelc").size(), 1u);
}

}  // namespace styletts2_torchscript_tests
}  // namespace teglo
