#include <gtest/gtest.h>

#include <algorithm>

#include "../TegloAudioTests/Support/LogCapture.hpp"
#include "../TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "Support/TorchScriptEnglishFrontEnd.hpp"
#include "Support/TorchScriptMorvane.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneError.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneManager.hpp"
#include "TegloAudio/TTS/Morvane/Pipeline/MorvaneSymbols.hpp"

namespace teglo {
namespace morvane_torchscript_tests {

namespace fs = std::filesystem;

/// Both variants' networks, the G2P pair and the lexicon fixture in the default cache of a home
/// folder of the test's own, with the hub out of reach.
class MorvaneOnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    MorvaneOnTorchScript() {
        environment.set("HOME", home.path.c_str());
        environment.set("CI", nullptr);
        environment.set("REGISTRY_URL", "http://127.0.0.1:9");
        ModelHub::setOfflineMode(true);
        const fs::path models = home.path / ".cache/tegloaudio/Models";
        for (const auto variant : allMorvaneVariants())
            testing::TorchScriptMorvane::writeFolder(models / "morvane-v2-coreml" / std::string(rawValue(variant)), variant);
        testing::writeEnglishFrontEnd(models);
    }
    ~MorvaneOnTorchScript() override { ModelHub::setOfflineMode(false); }

    testing::TemporaryFolder home{"morvane-torch"};
    testing::ScopedEnvironment environment;
    testing::LogCapture logs;
};

TEST_F(MorvaneOnTorchScript, BothVariantsSpeakTextAndIPAFromTheCache) {
    for (const auto variant : allMorvaneVariants()) {
        SCOPED_TRACE(std::string(rawValue(variant)));
        const auto manager = MorvaneManager::downloadAndCreate(variant);
        EXPECT_EQ(logs.log->messagesContaining("Morvane " + std::string(rawValue(variant)) + " models found in cache").size(), 1u);

        // Two frames a token: 11 interspersed ids of five symbols give 22 frames of 256 samples.
        const auto ipa = manager->synthesizeIPA("h\u0259lo\u028A", 7);
        ASSERT_EQ(ipa.size(), 22u * 256);
        EXPECT_NEAR(testing::crossingRateAt24k(ipa), 200, 10);
        EXPECT_EQ(ipa.front(), 0.0f);
        EXPECT_EQ(ipa.back(), 0.0f);
        EXPECT_EQ(manager->synthesizeIPA("h\u0259lo\u028A", 7), ipa) << "the same seed repeats exactly";
        EXPECT_NE(manager->synthesizeIPA("h\u0259lo\u028A", 8), ipa);

        // Text through the lexicon: the phoneme string's symbols with blanks, two frames each.
        const auto text = manager->synthesize("Hello there.", 7);
        const auto phonemes = "h\u0259l\u02C8o\u028A \u00F0\u02C8\u025B\u0279 .";
        EXPECT_EQ(text, manager->synthesizeIPA(phonemes, 7));
        EXPECT_EQ(text.size(), MorvaneSymbols::intersperse(MorvaneSymbols::sequence(phonemes)).size() * 2 * 256);
    }
}

TEST_F(MorvaneOnTorchScript, LongInputIsSpokenInChunksAndOverlongChunksAreRefused) {
    MorvaneManager manager(MorvaneVariant::nano);
    manager.initialize();
    // 300 characters in two chunks joined by the silence after a full stop.
    const std::string first = std::string(150, 'a') + ".";
    const std::string second(148, 'b');
    const auto joined = manager.synthesizeIPA(first + " " + second, 3);
    const auto a = manager.synthesizeIPA(first, 3);
    const auto b = manager.synthesizeIPA(second, 4);
    ASSERT_EQ(joined.size(), a.size() + 5280 + b.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), joined.begin()));
    EXPECT_TRUE(std::all_of(joined.begin() + static_cast<std::ptrdiff_t>(a.size()),
                            joined.begin() + static_cast<std::ptrdiff_t>(a.size() + 5280), [](float s) { return s == 0.0f; }));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), joined.end() - static_cast<std::ptrdiff_t>(b.size())));

    // 240 symbols with blanks are 481 ids, 962 frames: past 896, so bucket 1024; at five frames
    // a token the same chunk needs 2405 frames and is refused.
    EXPECT_EQ(manager.synthesizeIPA(std::string(240, 'a'), 1).size(), 962u * 256);
    testing::TorchScriptMorvane::writeFolder(home.path / ".cache/tegloaudio/Models/morvane-v2-coreml/nano", MorvaneVariant::nano, 5.0f);
    MorvaneManager slow(MorvaneVariant::nano);
    slow.initialize();
    try {
        slow.synthesizeIPA(std::string(240, 'a'), 1);
        ADD_FAILURE() << "no failure";
    } catch (const MorvaneError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Predicted duration 2405 frames exceeds the largest bucket (2048); shorten the input chunk.");
    }
}

}  // namespace morvane_torchscript_tests
}  // namespace teglo
