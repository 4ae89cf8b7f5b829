#include <gtest/gtest.h>

#include <fstream>

#include "../TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "Support/TorchScriptG2P.hpp"
#include "TegloAudio/TTS/G2P/G2PModel.hpp"

namespace teglo {
namespace {

class G2POnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    G2POnTorchScript() : kokoro(home.path / ".cache" / "tegloaudio" / "Models" / "kokoro") {
        environment.set("HOME", home.path.c_str());
        environment.set("CI", nullptr);
    }
    testing::TemporaryFolder home{"g2p-torch-home"};
    testing::ScopedEnvironment environment;
    std::filesystem::path kokoro;
};

TEST_F(G2POnTorchScript, ThePairSpellsWordsThroughPositionsAndTheCausalMask) {
    testing::TorchScriptG2P::writeFolder(kokoro, testing::TorchScriptG2P::spellingTable());
    G2PModel model;
    EXPECT_EQ(model.phonemize("cat"), (std::vector<std::string>{"k", "æ", "t"}));
    EXPECT_EQ(model.phonemize("goat"), (std::vector<std::string>{"ɡ", "ɔ", "æ", "t"}));
    EXPECT_EQ(model.phonemize("cxt"), (std::vector<std::string>{"k", "t"}));
}

TEST_F(G2POnTorchScript, ANeverEndingDecoderYieldsSixtyFourTokensAndAFirstEndTokenNone) {
    testing::TorchScriptG2P::writeFolder(kokoro, std::vector<int>(16, 15));
    G2PModel endless;
    EXPECT_EQ(endless.phonemize("cat"), std::vector<std::string>(64, "d"));

    testing::TorchScriptG2P::writeFolder(kokoro, std::vector<int>(16, 2));
    G2PModel silent;
    EXPECT_EQ(silent.phonemize("cat"), std::nullopt);
}

}  // namespace
}  // namespace teglo
