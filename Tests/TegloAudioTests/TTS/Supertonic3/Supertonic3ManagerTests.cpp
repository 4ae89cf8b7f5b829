#include <gtest/gtest.h>

#include <cmath>

#include "TegloAudio/TTS/Supertonic3/Assets/Supertonic3ResourceDownloader.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Manager.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"
#include "TegloAudioTests/TTS/Supertonic3/SyntheticSupertonic3.hpp"

namespace teglo {
namespace supertonic3_manager_tests {

namespace fs = std::filesystem;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;

const auto failureOf = testing::supertonic3Failure;
const std::string notInitialized = "Supertonic3 manager has not been initialized. Call initialize() first.";

/// The synthetic set on the fake hub; the voice M1 loaded from it.
class Supertonic3ManagerTest : public ::testing::Test {
protected:
    Supertonic3ManagerTest() {
        fixture.hub.env.set("HOME", home.path().c_str());
        models.writeRepository(fixture.hubRepository(Repo::supertonic3), {"M1"});
    }
    fs::path repoDir() const { return fixture.models() / "supertonic-3"; }
    std::unique_ptr<Supertonic3Manager> ready(VE option = VE::dynamic(Q::int8), MLComputeUnits units = MLComputeUnits::cpuOnly) {
        return fixture.run(
            [&] { return Supertonic3Manager::downloadAndCreate(fixture.models(), units, option, fixture.options()); });
    }
    Supertonic3VoiceStyle voice() {
        return fixture.run([&] {
            return Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice::m1, fixture.models(), {}, fixture.options());
        });
    }
    /// Number of chunks the synthesizer was asked for (one duration prediction each).
    std::size_t chunksSpoken() { return models.textIds().size(); }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    testing::SyntheticSupertonic3 models;
};

TEST_F(Supertonic3ManagerTest, BothOptionsDownloadAndSpeakParagraphsJoinedBySilence) {
    for (const auto& option : {VE::aneBucketed(Q::int4), VE::dynamic(Q::int8)}) {
        auto manager = ready(option);
        ASSERT_TRUE(manager->isAvailable());
        const auto style = voice();
        models.clearCalls();
        const auto two = manager->synthesize("First paragraph.\n\nSecond one.", "en", style);
        EXPECT_EQ(chunksSpoken(), 2u);
        ASSERT_EQ(two.samples.size(), 84000u + 2205 + 84000);
        EXPECT_EQ(two.samples[83999], 0.5f);
        for (std::size_t i = 84000; i < 84000 + 2205; ++i) ASSERT_EQ(two.samples[i], 0.0f) << i;
        EXPECT_EQ(two.samples[84000 + 2205], 0.5f);
        EXPECT_FLOAT_EQ(two.duration, 1.904762f + 0.05f + 1.904762f);

        const auto korean = manager->synthesize("\uC548\uB155\uD558\uC138\uC694.", "ko", style);
        EXPECT_EQ(korean.samples.size(), 84000u) << "one chunk: the synthesizer's samples unchanged";
        EXPECT_FLOAT_EQ(korean.duration, 1.904762f);
        manager->cleanup();
    }
    EXPECT_EQ(fixture.logged("Downloading Supertonic-3 CoreML assets from HuggingFace\u2026").size(), 2u);
    EXPECT_EQ(fixture.logged("Supertonic-3 ready (compute units: cpuOnly)").size(), 2u);
}

TEST_F(Supertonic3ManagerTest, ChunkLengthFollowsTheLanguage) {
    auto manager = ready();
    const auto style = voice();
    // 60 characters in words: one Latin chunk, two Korean or Japanese ones.
    const std::string text = "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffffffff g";
    ASSERT_EQ(text.size(), 61u);
    struct Case { std::string language; std::size_t chunks; };
    for (const auto& c : {Case{"en", 1}, Case{"ko", 2}, Case{"ja", 2}, Case{"de", 1}}) {
        models.clearCalls();
        manager->synthesize(text, c.language, style);
        EXPECT_EQ(chunksSpoken(), c.chunks) << c.language;
    }
    models.clearCalls();
    const auto failure = failureOf([&] { manager->synthesize(text, "KO", style); });
    EXPECT_EQ(failure.rfind("Supertonic3 unsupported language 'KO'. Available: en, ko,", 0), 0u) << failure;
    EXPECT_EQ(chunksSpoken(), 0u);
}

TEST_F(Supertonic3ManagerTest, SilenceBetweenChunksAndTheArgumentsItRefuses) {
    auto manager = ready();
    const auto style = voice();
    const std::string text = "One.\n\nTwo.\n\nThree.";
    struct Case { float silence; std::size_t gap; };
    for (const auto& c : {Case{0.05f, 2205}, Case{0.0f, 0}, Case{-0.5f, 0}, Case{0.1f, 4410}, Case{-1e30f, 0}}) {
        const auto result = manager->synthesize(text, "en", style, 1, 1.05f, c.silence);
        EXPECT_EQ(result.samples.size(), 3 * 84000u + 2 * c.gap) << c.silence;
        EXPECT_FLOAT_EQ(result.duration, 3 * 1.904762f + c.silence + c.silence) << c.silence;
    }

    models.clearCalls();
    const std::pair<std::function<void()>, std::string> refused[] = {
        {[&] { manager->synthesize(text, "en", style, -1); },
         "Supertonic3 synthesize inference failed: totalSteps must not be negative (got -1)"},
        {[&] { manager->synthesize(text, "en", style, 8, 1.05f, NAN); },
         "Supertonic3 synthesize inference failed: silenceDuration must be finite"},
        {[&] { manager->synthesize(text, "en", style, 8, 1.05f, -INFINITY); },
         "Supertonic3 synthesize inference failed: silenceDuration must be finite"},
        {[&] { manager->synthesize(text, "en", style, 8, 1.05f, 1e6f); },
         "Supertonic3 synthesize inference failed: silenceDuration asks for more than 2147483647 samples"},
        {[&] { manager->synthesize(" \n\t ", "en", style); }, "Supertonic3 received empty text after normalization."},
    };
    for (const auto& [call, failure] : refused) EXPECT_EQ(failureOf(call), failure);
    EXPECT_EQ(chunksSpoken(), 0u) << "no model ran";
}

TEST_F(Supertonic3ManagerTest, LifecycleLoadsOnceAndReloadsWithoutDownloading) {
    Supertonic3Manager manager(fixture.models(), MLComputeUnits::cpuAndNeuralEngine, VE::dynamic(Q::int8), fixture.options());
    EXPECT_FALSE(manager.isAvailable());
    const auto style = voice();
    EXPECT_EQ(failureOf([&] { manager.synthesize(" \n ", "en", style); }), notInitialized);
    fixture.run([&] { manager.initialize(); });
    fixture.run([&] { manager.initialize(); });
    EXPECT_EQ(models.loads("TextEncoder.mlmodelc"), 1);
    EXPECT_EQ(fixture.logged("Supertonic-3 ready (compute units: cpuAndNeuralEngine)").size(), 1u);

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(failureOf([&] { manager.synthesize("Hi", "en", style); }), notInitialized);
    manager.cleanup();

    const auto requests = fixture.targets().size();
    fixture.run([&] { manager.initialize(); });
    EXPECT_EQ(models.loads("TextEncoder.mlmodelc"), 2);
    EXPECT_EQ(fixture.targets().size(), requests) << "the files are still in the cache";
    EXPECT_EQ(manager.synthesize("Hi", "en", style).samples.size(), 84000u);

    // A cleanup while a chunk is being spoken fails that chunk's next stage.
    models.onStage = [&](const std::string& stage) {
        if (stage == "TextEncoder") manager.cleanup();
    };
    EXPECT_EQ(failureOf([&] { manager.synthesize("Hi", "en", style); }), notInitialized);
    models.onStage = nullptr;
}

TEST_F(Supertonic3ManagerTest, ABadCharacterTableFailsInitialisationAndKeepsNoModels) {
    ready()->cleanup();  // the files are in the cache now
    struct Case { std::optional<std::string> content; std::string failure; };
    const Case cases[] = {
        {"[1, 2, \"x\"]", "Supertonic3 unicode_indexer.json load failed: "},
        {"{\"a\": 1}", "Supertonic3 unicode_indexer.json load failed: "},
        {"[1.5]", "Supertonic3 unicode_indexer.json load failed: "},
    };
    for (const auto& c : cases) {
        testing::writeFile(repoDir() / "unicode_indexer.json", *c.content);
        const int loadsBefore = models.loads("TextEncoder.mlmodelc");
        Supertonic3Manager manager(fixture.models(), MLComputeUnits::cpuOnly, VE::dynamic(Q::int8), fixture.options());
        const auto failure = failureOf([&] { fixture.run([&] { manager.initialize(); }); });
        EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << *c.content << ": " << failure;
        EXPECT_FALSE(manager.isAvailable());
        EXPECT_EQ(models.loads("TextEncoder.mlmodelc"), loadsBefore + 1) << "the table is read once the models are loaded";
    }
    // A missing table is caught by the cache check and downloaded again.
    fs::remove(repoDir() / "unicode_indexer.json");
    EXPECT_TRUE(ready()->isAvailable());
}

}  // namespace supertonic3_manager_tests
}  // namespace teglo
