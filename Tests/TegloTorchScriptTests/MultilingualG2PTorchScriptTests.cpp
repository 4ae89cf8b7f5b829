#include <gtest/gtest.h>

#include "../TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "Support/TorchScriptMultilingualG2P.hpp"
#include "TegloAudio/TTS/G2P/MultilingualG2PModel.hpp"

namespace teglo {
namespace {

class MultilingualG2POnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    MultilingualG2POnTorchScript() : kokoro(home.path / ".cache" / "tegloaudio" / "Models" / "kokoro") {
        environment.set("HOME", home.path.c_str());
    }
    testing::TemporaryFolder home{"multilingual-g2p-torch-home"};
    testing::ScopedEnvironment environment;
    std::filesystem::path kokoro;
};

TEST_F(MultilingualG2POnTorchScript, ThePairSpellsTheWordAfterTheFrenchPrefix) {
    testing::TorchScriptMultilingualG2P::writeFolder(kokoro);
    for (const char* ci : {static_cast<const char*>(nullptr), "1"}) {
        environment.set("CI", ci);
        MultilingualG2PModel model;
        EXPECT_EQ(model.phonemize("chat", MultilingualG2PLanguage::french), (std::vector<std::string>{"c", "h", "a", "t"}))
            << (ci ? "CI set" : "CI unset");
        EXPECT_EQ(model.phonemize("été", MultilingualG2PLanguage::french), (std::vector<std::string>{"é", "t", "é"}));
    }
    environment.set("CI", "1");
    std::filesystem::remove_all(kokoro);
    MultilingualG2PModel withoutFiles;
    EXPECT_EQ(withoutFiles.phonemize("chat", MultilingualG2PLanguage::french), std::nullopt);
}

}  // namespace
}  // namespace teglo
