#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "Support/TorchScriptLuxTts.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsManager.hpp"

namespace teglo {
namespace luxtts_torchscript_tests {

std::filesystem::path writePrompt(const std::filesystem::path& file, std::size_t samples) {
    std::vector<float> tone(samples);
    for (std::size_t i = 0; i < samples; ++i) tone[i] = 0.3f * std::sin(0.3f * static_cast<float>(i));
    const auto bytes = AudioWAV::data(tone, 24000, false);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

TEST(LuxTtsOnTorchScript, BothVariantsCloneAVoiceInOnePassAndLongInputInThreeSpans) {
    TorchScript::install();
    testing::TemporaryFolder base{"luxtts-torch"};
    const auto second = writePrompt(base.path / "second.wav", 24000);
    const auto longer = writePrompt(base.path / "longer.wav", 51072);   // 200 mel frames
    for (const std::string variant : {"gpu", "ane"}) {
        testing::TorchScriptLuxTts::writeRepository(base.path / variant / "luxtts", variant);
        LuxTtsManager manager(base.path / variant, variant);
        manager.initialize();
        const auto speak = [&](uint64_t seed) { return manager.synthesize("Hello, world.", second, "Hello world.", 1.0f, seed, 0); };
        const auto first = speak(7);
        EXPECT_EQ(first.sampleRate, 48000) << variant;
        EXPECT_EQ(first.promptFrames, 94) << variant;
        EXPECT_GT(first.generatedFrames, 2) << variant;
        EXPECT_EQ(first.featuresLength, first.promptFrames + first.generatedFrames);
        EXPECT_EQ(first.samples.size(), static_cast<std::size_t>((first.generatedFrames - 1) * 512)) << variant;
        float peak = 0;
        for (float s : first.samples) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.05f) << variant;
        EXPECT_LE(peak, 0.5f) << variant;
        EXPECT_EQ(speak(7).samples, first.samples) << "one seed, one voice";
        EXPECT_NE(speak(8).samples, first.samples);

        const auto spans = manager.synthesizeTokenIds(std::vector<int64_t>(300, 9), longer, std::vector<int64_t>(50, 9), 1.0f, 7, 0);
        EXPECT_EQ(spans.promptFrames, 200) << variant;
        EXPECT_EQ(spans.generatedFrames, 1200) << variant;
        EXPECT_EQ(spans.featuresLength, 1400) << variant;
        EXPECT_GT(spans.samples.size(), 3u * 300u * 512u) << variant;
        manager.cleanup();
    }
}

}  // namespace luxtts_torchscript_tests
}  // namespace teglo
