#include <gtest/gtest.h>

#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "Support/TorchScriptNeuTts.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsConstants.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsSynthesizer.hpp"

// Full size: the decode network hands its 112 MB of state back at every step; the test's name
// carries "FullSize".
namespace teglo {
namespace neutts_torchscript_tests {

namespace C = NeuTtsConstants;

TEST(NeuTtsFullSizeOnTorchScript, SpeaksTheCodeChainOfItsPromptForOneSeed) {
    TorchScript::install();
    testing::TemporaryFolder base{"neutts-torch"};
    testing::TorchScriptNeuTts::writeRepository(base.path / "neutts-2e");
    const NeuTtsSynthesizer synthesizer(NeuTtsModels::load(base.path));
    const auto speak = [&](std::string_view speaker) {
        return synthesizer.synthesize("world", speaker, "neutral", C::temperature, C::topK, 7);
    };
    // Emily's prompt is 9 long: codes 9, 66, 465, ... and the end token after sixty.
    const auto first = speak("emily");
    EXPECT_EQ(first.generatedTokenCount, 61);
    EXPECT_EQ(first.codeCount, 60);
    ASSERT_EQ(first.samples.size(), 60u * 480);
    EXPECT_EQ(first.samples[0], 9.0f / 64);
    EXPECT_EQ(first.samples[480], 2.0f / 64);  // 66 mod 64
    EXPECT_EQ(speak("emily").samples, first.samples);
    EXPECT_EQ(speak("paul").samples[0], 10.0f / 64) << "Paul's reference is one code longer";
}

}  // namespace neutts_torchscript_tests
}  // namespace teglo
