#include <gtest/gtest.h>

#include "../../Support/ModelHubFixture.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "Support/SyntheticNeuTts.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsManager.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsModels.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsPrompt.hpp"

// The synthetic set is full size: each synthesis holds about 350 MB of caches and state, so the
// test that speaks carries "FullSize" in its name.
namespace teglo {
namespace neutts_models_tests {

namespace fs = std::filesystem;
using testing::SyntheticNeuTts;

const std::string kSamples = "/TegloInference/neutts-2e-coreml/resolve/main/samples/";

class NeuTtsModelsTest : public ::testing::Test {
protected:
    NeuTtsModelsTest() {
        fixture.hub.env.set("HOME", home.path().c_str());
        set.writeRepository(fixture.hubRepository(Repo::neuTts));
    }
    fs::path repoDir() const { return fixture.models() / "neutts-2e"; }
    NeuTtsModels load() {
        return fixture.run([&] { return NeuTtsModels::load(fixture.models(), {}, fixture.options()); });
    }
    std::vector<std::string> sampleRequests() {
        std::vector<std::string> out;
        for (const auto& t : fixture.fileTargets())
            if (t.rfind(kSamples, 0) == 0) out.push_back(t.substr(kSamples.size()));
        return out;
    }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    SyntheticNeuTts set;
};

TEST_F(NeuTtsModelsTest, DownloadsIntoTheGivenRootThenFindsEverythingInTheCacheOffline) {
    const auto models = load();
    EXPECT_EQ(models.repoDir, repoDir());
    EXPECT_EQ(models.prefill->configuration().computeUnits, MLComputeUnits::all);
    EXPECT_EQ(models.decode->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(models.codec->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(models.tokenizer->addedTokens().at("<|speech_0|>"), SyntheticNeuTts::speechBase);
    EXPECT_EQ(fixture.logged("Downloading NeuTTS-2E CoreML assets from HuggingFace\u2026").size(), 1u);
    for (const auto speaker : NeuTtsConstants::speakers)
        EXPECT_TRUE(fs::exists(repoDir() / ("samples/" + std::string(speaker) + ".json"))) << speaker;
    EXPECT_FALSE(fs::exists(home.path() / ".cache")) << "an explicit root leaves the default one alone";

    const auto requests = fixture.targets().size();
    HFClient::setOfflineMode(true);
    load();
    EXPECT_EQ(fixture.targets().size(), requests) << "all nine entries present: no request";
    EXPECT_EQ(fixture.logged("NeuTTS-2E assets found in cache at " + repoDir().string()).size(), 1u);
}

TEST_F(NeuTtsModelsTest, OnlyAMissingReferenceStillCallsTheHubThenFetchesThatOne) {
    set.writeRepository(repoDir());
    fs::remove(repoDir() / "samples/sophie.json");
    fs::remove(fixture.hubRepository(Repo::neuTts) / "samples/emily.json");  // present locally: never asked for
    load();
    EXPECT_FALSE(fixture.targets("/api/models/").empty());
    EXPECT_EQ(sampleRequests(), std::vector<std::string>{"sophie.json"});
    EXPECT_EQ(testing::contentOf(repoDir() / "samples/sophie.json"), SyntheticNeuTts::referenceJSON("sophie"));
}

TEST_F(NeuTtsModelsTest, AReferenceTheHubLacksFailsWithItsNameAndWritesNothing) {
    fs::remove(fixture.hubRepository(Repo::neuTts) / "samples/paul.json");
    try {
        load();
        FAIL() << "loaded without paul";
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_EQ(error.description(), "neutts samples/paul.json");
    }
    EXPECT_FALSE(fs::exists(repoDir() / "samples/paul.json"));
    EXPECT_TRUE(fs::exists(repoDir() / "samples/emily.json")) << "the voices before it were written";
}

TEST_F(NeuTtsModelsTest, ATokenizerMissingFromTheHubTooFailsTheLoadAfterTheDownload) {
    set.writeRepository(repoDir());
    fs::remove(repoDir() / "tokenizer.json");
    fs::remove(fixture.hubRepository(Repo::neuTts) / "tokenizer.json");
    EXPECT_ANY_THROW(load());
    EXPECT_FALSE(fixture.targets("/api/models/").empty());
}

using NeuTtsFullSizeManagerTest = NeuTtsModelsTest;

TEST_F(NeuTtsFullSizeManagerTest, DownloadsIntoTheDefaultCacheOnceAndSpeaks) {
    NeuTtsManager manager;
    const auto first = fixture.run([&] { return manager.synthesize("world"); });
    EXPECT_TRUE(fs::exists(home.path() / ".cache/tegloaudio/Models/neutts-2e/samples/steven.json"));
    EXPECT_EQ(first.sampleRate, 24000);
    EXPECT_EQ(first.samples.size(), 60u * 480);
    EXPECT_EQ(fixture.logged("NeuTTS-2E models ready").size(), 1u);

    manager.initialize();
    EXPECT_EQ(manager.synthesize("world", "emily", "neutral", 1.0f, 50, 0).samples, first.samples);
    EXPECT_EQ(fixture.logged("NeuTTS-2E models ready").size(), 1u) << "a second call loads nothing";
    const auto lines = fixture.logged("Synthesized ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(daxel::Regex(R"(^Synthesized 1\.20s \(60 codes\): prefill \d+ms, decode \d+\.\dms/token, codec \d+ms$)")
                    .isMatch(lines[0]))
        << lines[0];

    try {
        manager.synthesize("world", "Emily");
        FAIL();
    } catch (const NeuTtsPrompt::PromptError& error) {
        EXPECT_EQ(error.errorDescription(), "Unknown speaker 'Emily'. Available: emily, paul, sophie, steven");
    }
    EXPECT_EQ(fixture.logged("Synthesized ").size(), 2u) << "nothing is logged on failure";
}

TEST(NeuTtsManagerTiming, DecodePerTokenDividesByOneBelowTwoTokens) {
    struct Case { int64_t generated; std::string decode; };
    for (const auto& c : std::vector<Case>{{0, "decode 250.0ms/token"}, {1, "decode 250.0ms/token"}, {4, "decode 62.5ms/token"}}) {
        NeuTtsSynthesizer::Result result;
        result.samples.resize(74880);
        result.codeCount = 2100;
        result.generatedTokenCount = c.generated;
        result.prefillSeconds = 0.0859;
        result.decodeSeconds = 0.25;
        result.codecSeconds = 0.0401;
        EXPECT_EQ(NeuTtsManager::timingLine(result), "Synthesized 3.12s (2100 codes): prefill 85ms, " + c.decode + ", codec 40ms");
    }
}

}  // namespace neutts_models_tests
}  // namespace teglo
