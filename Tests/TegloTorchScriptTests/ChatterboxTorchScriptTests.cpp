#include <gtest/gtest.h>

#include <cmath>

#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "Support/TorchScriptChatterbox.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxSynthesizer.hpp"

// Full size: the decode network hands its 252 MB of caches back at every step (about 1 GB at the
// test's peak); the test's name carries "FullSize".
namespace teglo {
namespace chatterbox_torchscript_tests {

namespace C = ChatterboxConstants;

TEST(ChatterboxFullSizeOnTorchScript, SpeaksTheSameTokensAndSamplesForOneSeed) {
    TorchScript::install();
    testing::TemporaryFolder base{"chatterbox-torch"};
    testing::TorchScriptChatterbox::writeRepository(base.path / "chatterbox-multilingual");
    const ChatterboxSynthesizer synthesizer(ChatterboxModels::load(base.path));
    const auto speak = [&](uint64_t seed) {
        return synthesizer.synthesize("Hello world", "en", C::cfgWeight, C::temperature, C::repetitionPenalty, C::minP,
                                      C::topP, seed);
    };
    const auto first = speak(7);
    EXPECT_EQ(first.speechTokenCount, 12);
    EXPECT_EQ(first.generatedTokenCount, 13);
    ASSERT_EQ(first.samples.size(), 960u * 12);
    for (int i = 0; i <= 480; ++i) ASSERT_EQ(first.samples[static_cast<std::size_t>(i)], 0.0f) << i;
    // Tokens 121 (100 + L) and then 7 × 121 + 3 = 850: the second one's mel frames (vocoder
    // frames 2 and 3, after the prompt's cut-off frames) carry 0.50 into the samples.
    EXPECT_NEAR(first.samples[1000], 0.50f, 0.05f);
    EXPECT_EQ(speak(7).samples, first.samples);
    EXPECT_NE(speak(8).samples, first.samples);
}

}  // namespace chatterbox_torchscript_tests
}  // namespace teglo
