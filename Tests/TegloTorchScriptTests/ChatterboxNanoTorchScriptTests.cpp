#include <gtest/gtest.h>

#include "../TegloAudioTests/Support/ModelHubFixture.hpp"
#include "Support/TorchScriptChatterboxNano.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoManager.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

// Full size: the decode network hands its 56 MB of state back at every step and the text table
// is 77 MB; the test's name carries "FullSize".
namespace teglo {
namespace chatterbox_nano_torchscript_tests {

namespace fs = std::filesystem;
using Capacity = ChatterboxNanoOutputCapacity;

TEST(ChatterboxNanoFullSizeOnTorchScript, BothCapacitiesDownloadLoadAndSpeakTheSameTokensForOneSeed) {
    TorchScript::install();
    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    fixture.hub.env.set("HOME", home.path().c_str());
    fixture.hub.env.set("CI", nullptr);
    testing::TorchScriptChatterboxNano::writeRepository(fixture.hubRepository(Repo::chatterboxNano));
    for (const auto capacity : {Capacity::standard, Capacity::extended}) {
        const std::string name(daxel::enumText(capacity));
        ChatterboxNanoManager manager(capacity);
        fixture.run([&] {
            manager.initialize();
            return 0;
        });
        EXPECT_EQ(fixture.logged("Chatterbox Nano models ready (" + name + " capacity)").size(), 1u);
        const auto speak = [&](uint64_t seed) { return manager.synthesize("Hello world", 0.8f, 1000, 0.95f, 1.2f, seed); };
        const auto first = speak(7);
        EXPECT_EQ(first.sampleRate, 24000) << name;
        // "Hello world." is 12 byte tokens: 24 speech tokens and 3 silence tokens, 54 mel frames.
        ASSERT_EQ(first.samples.size(), 54u * 480) << name;
        EXPECT_EQ(speak(7).samples, first.samples) << name << ": the same seed gives the same samples";
        EXPECT_NE(speak(8).samples, first.samples) << name;
        // The first token is 100 + P = 117 (4 conditioning rows, 12 text rows, the start row);
        // frames 2 and 3 carry the second, 7 × 117 + 3 = 822, as 22 / 100 under 0.01 of noise.
        EXPECT_NEAR(first.samples[2 * 480 + 100], 0.22f, 0.06f) << name;
    }
    EXPECT_EQ(fixture.logged("Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026").size(), 2u);
    EXPECT_TRUE(fs::exists(home.path() / ".cache/tegloaudio/Models/chatterbox-nano" / ModelNames::ChatterboxNano::flowFileExtended));
}

}  // namespace chatterbox_nano_torchscript_tests
}  // namespace teglo
