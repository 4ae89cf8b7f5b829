#include <gtest/gtest.h>

#include <filesystem>

#include "../TegloAudioTests/Support/LogCapture.hpp"
#include "../TegloAudioTests/Support/TestAudio.hpp"
#include "Support/TorchScriptSupertonic3.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Manager.hpp"

namespace teglo {
namespace supertonic3_torchscript_tests {

namespace fs = std::filesystem;

class Supertonic3TorchScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    Supertonic3TorchScriptTest() { testing::TorchScriptSupertonic3::writeRepository(folder.path() / "supertonic-3"); }

    testing::LogCapture capture;
    testing::TestAudioFolder folder;
};

TEST_F(Supertonic3TorchScriptTest, BothEstimatorOptionsSpeakTheDenoisedLatent) {
    const auto style = Supertonic3VoiceStyle::load(folder.path() / "supertonic-3/voice_styles/M1.json");
    using VE = Supertonic3VectorEstimator;
    for (const auto& option : {VE::dynamic(Supertonic3Quantization::int8), VE::aneBucketed(Supertonic3Quantization::int4)}) {
        auto manager = Supertonic3Manager::downloadAndCreate(folder.path(), MLComputeUnits::cpuOnly, option);
        // «<en>Hello world.</en>» fills 21 positions: 2.1 s at speed 1.
        const auto one = manager->synthesize("Hello world", "en", style, 8, 1.0f);
        EXPECT_NEAR(one.duration, 2.1f, 1e-6f);
        ASSERT_EQ(one.samples.size(), static_cast<std::size_t>(one.duration * 44100.0f));
        for (std::size_t i = 0; i < one.samples.size(); i += 997) ASSERT_NEAR(one.samples[i], 1.0f, 1e-6f) << i;

        // Two paragraphs of 13 positions each, with the silence between them.
        const auto two = manager->synthesize("One.\n\nTwo.", "en", style, 4, 1.0f);
        const auto first = manager->synthesize("One.", "en", style, 4, 1.0f).samples.size();
        ASSERT_EQ(two.samples.size(), 2 * first + 2205);
        EXPECT_NEAR(two.samples[first - 1], 1.0f, 1e-6f);
        EXPECT_EQ(two.samples[first], 0.0f);
        EXPECT_EQ(two.samples[first + 2204], 0.0f);
        EXPECT_NEAR(two.samples[first + 2205], 1.0f, 1e-6f);
        EXPECT_NEAR(two.duration, 1.3f + 0.05f + 1.3f, 1e-5f);
        manager->cleanup();
    }
}

}  // namespace supertonic3_torchscript_tests
}  // namespace teglo
