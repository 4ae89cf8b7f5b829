#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "../../Support/ModelHubFixture.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "Support/SafetensorsFiles.hpp"
#include "Support/SyntheticChatterboxNano.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoManager.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoModels.hpp"

// The synthetic set is full size (a 77 MB text table, about 110 MB of caches and state a
// synthesis), so the tests that load or speak carry "FullSize" in their names.
namespace teglo {
namespace chatterbox_nano_models_tests {

namespace fs = std::filesystem;
namespace Names = ModelNames::ChatterboxNano;
using testing::SyntheticChatterboxNano;
using Capacity = ChatterboxNanoOutputCapacity;

const std::string kAuxPrefix = "/TegloInference/chatterbox-nano-coreml/resolve/main/";

std::string nanoFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (const ChatterboxError& error) {
        return error.errorDescription();
    }
    return "ok";
}

class ChatterboxNanoFullSizeModelsTest : public ::testing::Test {
protected:
    ChatterboxNanoFullSizeModelsTest() {
        fixture.hub.env.set("HOME", home.path().c_str());
        set.writeRepository(fixture.hubRepository(Repo::chatterboxNano));
    }
    fs::path repoDir() const { return fixture.models() / "chatterbox-nano"; }
    ChatterboxNanoModels load(Capacity capacity) {
        return fixture.run([&] { return ChatterboxNanoModels::load(fixture.models(), capacity, {}, fixture.options()); });
    }
    std::vector<std::string> auxRequests() {
        std::vector<std::string> out;
        for (const auto& t : fixture.fileTargets())
            if (t.find("/tables/") != std::string::npos || t.find("/tokenizer/") != std::string::npos)
                out.push_back(t.substr(kAuxPrefix.size()));
        return out;
    }
    /// The multilingual engine's 1024-column tables in place of Nano's.
    static void writeMultilingualTables(const fs::path& file) {
        const auto rows = testing::halfBytes(std::vector<float>(4 * 1024, 0.5f));
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << testing::safetensorsFile({{"text_emb", "F16", {4, 1024}, rows}, {"speech_emb", "F16", {4, 1024}, rows}});
    }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    SyntheticChatterboxNano set;
};

TEST_F(ChatterboxNanoFullSizeModelsTest, TheOtherCapacityFetchesOnlyItsFlowAndVocoderAndBothThenLoadOffline) {
    const auto standard = load(Capacity::standard);
    EXPECT_EQ(standard.capacity, Capacity::standard);
    EXPECT_EQ(standard.repoDir, repoDir());
    EXPECT_EQ(standard.flow->modelDescription().inputs.at(0).multiArrayConstraint.shape, (std::vector<int64_t>{1, 500}));
    EXPECT_EQ(standard.prefill->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(standard.tables->textEmb.rows, 50276);
    EXPECT_EQ(standard.voice->promptTokens.size(), 2u);
    EXPECT_FALSE(fs::exists(repoDir() / Names::flowFileExtended));
    EXPECT_EQ(auxRequests().size(), 5u);
    EXPECT_FALSE(fs::exists(home.path() / ".cache")) << "an explicit folder leaves the default root alone";

    const auto extended = load(Capacity::extended);
    EXPECT_EQ(fixture.logged("Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026").size(), 2u)
        << "the cache lacked " << Names::flowFileExtended;
    EXPECT_EQ(auxRequests().size(), 5u) << "the auxiliary files were present";
    EXPECT_EQ(extended.capacity, Capacity::extended);
    EXPECT_EQ(extended.flow->modelDescription().inputs.at(0).multiArrayConstraint.shape, (std::vector<int64_t>{1, 1000}));
    EXPECT_EQ(extended.vocoder->modelDescription().inputs.at(0).multiArrayConstraint.shape, (std::vector<int64_t>{1, 80, 2000}));
    for (const auto& name : Names::requiredModels()) EXPECT_TRUE(fs::exists(repoDir() / name)) << "nothing deleted: " << name;

    const auto requests = fixture.targets().size();
    HFClient::setOfflineMode(true);
    for (const auto capacity : {Capacity::standard, Capacity::extended}) EXPECT_EQ(load(capacity).capacity, capacity);
    EXPECT_EQ(fixture.targets().size(), requests);
    EXPECT_EQ(fixture.logged("Chatterbox Nano assets found in cache at " + repoDir().string()).size(), 2u);
}

TEST_F(ChatterboxNanoFullSizeModelsTest, AMissingAddedTokensFileAloneCallsTheHubAndIsTheOnlyFileFetched) {
    set.writeRepository(repoDir(), {Capacity::standard});
    fs::remove(repoDir() / Names::addedTokensFile);
    load(Capacity::standard);
    EXPECT_FALSE(fixture.targets("/api/models/").empty());
    EXPECT_EQ(auxRequests(), std::vector<std::string>{Names::addedTokensFile});
}

TEST_F(ChatterboxNanoFullSizeModelsTest, TheMultilingualTablesFailTheNanoCheckAreRepairedOnceAndThenFailForGood) {
    set.writeRepository(repoDir(), {Capacity::standard});
    writeMultilingualTables(repoDir() / Names::tablesFile);
    const auto models = load(Capacity::standard);
    EXPECT_EQ(fixture.logged("Aux assets failed to load (Chatterbox asset is malformed: tables dimensions mismatch); re-fetching").size(), 1u);
    EXPECT_EQ(auxRequests().size(), 5u) << "all five files are deleted and fetched again";
    EXPECT_EQ(models.tables->textEmb.cols, 768);

    writeMultilingualTables(repoDir() / Names::tablesFile);
    writeMultilingualTables(fixture.hubRepository(Repo::chatterboxNano) / Names::tablesFile);
    EXPECT_EQ(nanoFailure([&] { load(Capacity::standard); }), "Chatterbox asset is malformed: tables dimensions mismatch");
    EXPECT_EQ(fixture.logged("Aux assets failed to load (").size(), 2u);
    EXPECT_EQ(auxRequests().size(), 10u);
}

TEST_F(ChatterboxNanoFullSizeModelsTest, AFreshManagerLoadsOnceThenSpeaksTwoFramesATokenForEachSeed) {
    ChatterboxNanoManager manager;
    const auto hello = fixture.run([&] { return manager.synthesize("Hello world", 0.8f, 1000, 0.95f, 1.2f, 7); });
    EXPECT_TRUE(fs::exists(home.path() / ".cache/tegloaudio/Models/chatterbox-nano" / Names::tablesFile));
    // "Hello world." is 12 byte tokens: 24 speech tokens and 3 silence tokens, 54 mel frames.
    EXPECT_EQ(hello.sampleRate, 24000);
    ASSERT_EQ(hello.samples.size(), 54u * 480);
    EXPECT_EQ(*std::max_element(hello.samples.begin(), hello.samples.begin() + 480), 0.0f);
    // The mel carries each token mod 100 under 0.01 of noise: the last six frames are the
    // silence token 4299's.
    for (const int64_t frame : {48, 53}) EXPECT_NEAR(hello.samples[static_cast<std::size_t>(frame * 480 + 7)], 0.99f, 0.06f) << frame;
    EXPECT_GT(std::abs(hello.samples[47 * 480 + 7] - 0.99f), 0.06f) << "the last speech token's frame";
    EXPECT_EQ(manager.synthesize("Hello world", 0.8f, 1000, 0.95f, 1.2f, 7).samples, hello.samples);
    EXPECT_NE(manager.synthesize("Hello world", 0.8f, 1000, 0.95f, 1.2f, 8).samples, hello.samples);
    manager.initialize();

    std::vector<std::string> lines;
    for (const auto& message : fixture.logged(""))
        if (message.rfind("Chatterbox Nano models ready", 0) == 0 || message.rfind("Synthesized ", 0) == 0) lines.push_back(message);
    ASSERT_EQ(lines.size(), 4u) << "one models-ready line, before the three timing lines";
    EXPECT_EQ(lines[0], "Chatterbox Nano models ready (standard capacity)");
    EXPECT_TRUE(daxel::Regex(R"(^Synthesized 1\.08s \(27 tokens\): prefill \d+ms, decode \d+\.\dms/token, flow \d+ms, vocoder \d+ms$)")
                    .isMatch(lines[1]))
        << lines[1];
}

TEST(ChatterboxNanoFullSizeSynthesis, ThePrefillWindowTheSilenceTokensAndAnEmptyGeneration) {
    struct Case { std::string name; SyntheticChatterboxNano::Options options; std::string text, failure; int64_t tokens; };
    // With 499 conditioning rows the window holds 511 − 499 = 12 text tokens.
    const std::vector<Case> cases{
        {"exactly 512 rows", {std::nullopt, 2, 499}, "Hello world", "ok", 27},
        {"one token more", {std::nullopt, 2, 499}, "Hello worlds", "Text tokenizes to 13 BPE tokens but the usable budget is 12 ", 0},
        {"the stop first", {6562, 2, 4}, "Hello world", "Chatterbox synthesis failed: no speech tokens generated", 0},
        {"an empty text is a sentence", {std::nullopt, 2, 4}, "", "ok", 2 * 41 + 3},
    };
    for (const auto& c : cases) {
        SyntheticChatterboxNano set(c.options);
        testing::TestAudioFolder folder;
        set.writeRepository(folder.path() / "chatterbox-nano", {Capacity::standard});
        const ChatterboxNanoSynthesizer synthesizer(ChatterboxNanoModels::load(folder.path(), Capacity::standard));
        ChatterboxNanoSynthesizer::Result result;
        const auto failure = nanoFailure([&] { result = synthesizer.synthesize(c.text, 0.8f, 1000, 0.95f, 1.2f, 3); });
        EXPECT_EQ(failure.substr(0, std::min(failure.size(), c.failure.size())), c.failure) << c.name << ": " << failure;
        EXPECT_EQ(result.speechTokenCount, c.tokens) << c.name;
        EXPECT_EQ(result.samples.size(), static_cast<std::size_t>(c.tokens * 960)) << c.name;
        if (c.tokens > 0) {
            EXPECT_EQ(result.generatedTokenCount, c.tokens - 3 + 1) << c.name << ": the stop is counted";
        }
        if (c.name == "one token more") {
            EXPECT_EQ(set.prefillCalls(), 0) << "nothing runs";
        }
    }
}

TEST(ChatterboxNanoManagerTiming, DecodeDividesByTheSampledTokensTheStopIncluded) {
    struct Case { int64_t generated; std::string decode; };
    for (const auto& c : std::vector<Case>{{0, "decode 410.0ms/token"}, {1, "decode 410.0ms/token"}, {41, "decode 10.0ms/token"}}) {
        ChatterboxNanoSynthesizer::Result result;
        result.samples.resize(36000);
        result.speechTokenCount = 43;
        result.generatedTokenCount = c.generated;
        result.prefillSeconds = 0.0129;
        result.decodeSeconds = 0.41;
        result.flowSeconds = 1.9999;
        result.vocoderSeconds = 0.0005;
        EXPECT_EQ(ChatterboxNanoManager::timingLine(result),
                  "Synthesized 1.50s (43 tokens): prefill 12ms, " + c.decode + ", flow 1999ms, vocoder 0ms");
    }
}

}  // namespace chatterbox_nano_models_tests
}  // namespace teglo
