#include <gtest/gtest.h>

#include <fstream>

#include "../../Support/ModelHubFixture.hpp"
#include "Support/SyntheticChatterbox.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxManager.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxModels.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

// The synthetic set is full size: each synthesis holds about 380 MB of caches, so the test that
// speaks carries "FullSize" in its name (about 1 GB at its peak under the sanitizers).
namespace teglo {
namespace chatterbox_models_tests {

namespace fs = std::filesystem;
using testing::SyntheticChatterbox;

const std::string kAuxPrefix = "/TegloInference/chatterbox-multilingual-coreml/resolve/main/";

class ChatterboxModelsTest : public ::testing::Test {
protected:
    ChatterboxModelsTest() {
        fixture.hub.env.set("HOME", home.path().c_str());
        set.writeRepository(fixture.hubRepository(Repo::chatterbox));
    }
    fs::path repoDir() const { return fixture.models() / "chatterbox-multilingual"; }
    ChatterboxModels load() {
        return fixture.run([&] { return ChatterboxModels::load(fixture.models(), {}, fixture.options()); });
    }
    std::vector<std::string> auxRequests() {
        std::vector<std::string> out;
        for (const auto& t : fixture.fileTargets())
            if (t.find("/tables/") != std::string::npos || t.find("/tokenizer/") != std::string::npos) out.push_back(t);
        return out;
    }
    void truncate(const fs::path& file) {
        const auto bytes = testing::contentOf(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, 100);
    }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    SyntheticChatterbox set;
};

TEST_F(ChatterboxModelsTest, DownloadsOnceThenFindsEverythingInTheCacheEvenOffline) {
    const auto models = load();
    EXPECT_EQ(models.repoDir, repoDir());
    EXPECT_EQ(models.tables->speechEmb.rows, 8194);
    EXPECT_EQ(models.voice->promptTokens.size(), 2u);
    EXPECT_EQ(models.prefill->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(fixture.logged("Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026").size(), 1u);
    for (const auto& path : ModelNames::Chatterbox::auxFiles()) EXPECT_TRUE(fs::exists(repoDir() / path)) << path;
    EXPECT_FALSE(fs::exists(home.path() / ".cache")) << "an explicit folder leaves the default root alone";

    const auto requests = fixture.targets().size();
    HFClient::setOfflineMode(true);
    load();
    EXPECT_EQ(fixture.targets().size(), requests);
    EXPECT_EQ(fixture.logged("Chatterbox assets found in cache at " + repoDir().string()).size(), 1u);
}

TEST_F(ChatterboxModelsTest, OnlyTheTokenizerMissingStillCallsTheHubThenFetchesIt) {
    set.writeRepository(repoDir());
    fs::remove(repoDir() / ModelNames::Chatterbox::tokenizerFile);
    load();
    EXPECT_FALSE(fixture.targets("/api/models/").empty());
    EXPECT_EQ(auxRequests(), std::vector<std::string>{kAuxPrefix + ModelNames::Chatterbox::tokenizerFile});
}

TEST_F(ChatterboxModelsTest, ATruncatedTableIsRepairedOnceButNeverOffline) {
    set.writeRepository(repoDir());
    truncate(repoDir() / ModelNames::Chatterbox::tablesFile);
    HFClient::setOfflineMode(true);
    try {
        load();
        FAIL() << "loaded offline";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.errorDescription(), "Chatterbox asset is malformed: tables.safetensors: bad JSON header");
    }
    EXPECT_EQ(fixture.logged("Offline mode: aux assets failed to load and re-fetch blocked. Chatterbox asset is malformed").size(), 1u);
    EXPECT_EQ(fs::file_size(repoDir() / ModelNames::Chatterbox::tablesFile), 100u);
    EXPECT_TRUE(fixture.targets().empty());

    HFClient::setOfflineMode(false);
    const auto models = load();
    EXPECT_EQ(fixture.logged("Aux assets failed to load (").size(), 1u);
    EXPECT_EQ(auxRequests().size(), 3u);
    EXPECT_EQ(models.tables->textEmb.rows, 2454);

    // When the hub's copy is bad too, the second failure is final.
    truncate(repoDir() / ModelNames::Chatterbox::tablesFile);
    truncate(fixture.hubRepository(Repo::chatterbox) / ModelNames::Chatterbox::tablesFile);
    EXPECT_THROW(load(), ChatterboxError);
    EXPECT_EQ(fixture.logged("Aux assets failed to load (").size(), 2u);
}

TEST_F(ChatterboxModelsTest, TablesThatStayBadOrComeOversizedAreNotKept) {
    // A hub whose tables stay malformed after the one repair: the garbage is removed, so the next
    // load fetches again instead of failing on the kept copy for ever.
    set.writeRepository(repoDir());
    truncate(repoDir() / ModelNames::Chatterbox::tablesFile);
    truncate(fixture.hubRepository(Repo::chatterbox) / ModelNames::Chatterbox::tablesFile);
    EXPECT_THROW(load(), ChatterboxError);
    EXPECT_FALSE(fs::exists(repoDir() / ModelNames::Chatterbox::tablesFile));

    // Tables announced at 600 MB are refused before their body; nothing is written.
    fixture.hub.hub.server().setFallback([&](const daxel::testsupport::RecordedRequest& request) {
        if (request.target.ends_with(std::string("/") + ModelNames::Chatterbox::tablesFile))
            return daxel::testsupport::ScriptedReply::text(200, std::string(4096, 'x'), {{"Content-Length", "600000000"}});
        return fixture.hub.hub.answer(request);
    });
    try {
        load();
        FAIL() << "loaded oversized tables";
    } catch (const DownloadError& error) {
        EXPECT_NE(error.errorDescription().find("the file is larger than expected"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(repoDir() / ModelNames::Chatterbox::tablesFile));
    for (const auto& entry : fs::directory_iterator((repoDir() / ModelNames::Chatterbox::tablesFile).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("tables.safetensors"), std::string::npos)
            << "no temporary file left: " << entry.path();
}

TEST_F(ChatterboxModelsTest, AMissingHubFileFailsWithItsPathAndWritesNothing) {
    fs::remove(fixture.hubRepository(Repo::chatterbox) / ModelNames::Chatterbox::tokenizerFile);
    try {
        load();
        FAIL() << "loaded without a tokenizer";
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_EQ(error.description(), std::string("chatterbox ") + ModelNames::Chatterbox::tokenizerFile);
    }
    EXPECT_FALSE(fs::exists(repoDir() / ModelNames::Chatterbox::tokenizerFile));
}

TEST_F(ChatterboxModelsTest, ACorruptModelFolderFailsEveryLoadAndIsKept) {
    set.writeRepository(repoDir());
    const auto manifest = repoDir() / ModelNames::Chatterbox::flowFile / std::string(ModelBundle::manifestFileName);
    std::ofstream(manifest, std::ios::binary | std::ios::trunc) << "not a manifest";
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_THROW(load(), MLModelError) << attempt;
    EXPECT_TRUE(fs::exists(manifest));
    EXPECT_TRUE(fixture.targets().empty()) << "the cache looked complete: no download, no repair";
}

using ChatterboxFullSizeManagerTest = ChatterboxModelsTest;

TEST_F(ChatterboxFullSizeManagerTest, DownloadsIntoTheDefaultCacheAndSpeaksTwoLanguages) {
    ChatterboxManager manager;
    int reports = 0;
    fixture.run([&] {
        manager.initialize([&](const DownloadProgress&) { ++reports; });
        return 0;
    });
    EXPECT_TRUE(fs::exists(home.path() / ".cache/tegloaudio/Models/chatterbox-multilingual" / ModelNames::Chatterbox::tablesFile));
    EXPECT_EQ(fixture.logged("Chatterbox Multilingual models ready").size(), 1u);
    const int afterFirst = reports;
    manager.initialize([&](const DownloadProgress&) { ++reports; });
    EXPECT_EQ(reports, afterFirst);
    EXPECT_EQ(fixture.logged("Chatterbox Multilingual models ready").size(), 1u);

    const auto english = manager.synthesize("Hello world", "EN");
    EXPECT_EQ(english.sampleRate, 24000);
    EXPECT_EQ(english.samples.size(), 960u * 12);
    EXPECT_EQ(manager.synthesize("Hello world", "EN").samples, english.samples);
    const auto german = manager.synthesize("Hallo Welt", "de", 0.5f, 0.8f, 2.0f, 0.05f, 1.0f, 9);
    EXPECT_EQ(german.samples.size(), 960u * 11);  // "[de]hallo[SPACE]welt." is one id shorter
    const auto lines = fixture.logged("Synthesized ");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(daxel::Regex(R"(^Synthesized 0\.5s \(12 tokens\): prefill \d+ms, decode \d+\.\dms/token, flow \d+ms, vocoder \d+ms$)")
                    .isMatch(lines[0]))
        << lines[0];
    try {
        manager.synthesize("Hello", "zh");
        FAIL();
    } catch (const ChatterboxError& error) {
        EXPECT_NE(error.errorDescription().find("Supported: ar, da, de, el, en"), std::string::npos);
    }
    EXPECT_EQ(fixture.logged("Synthesized ").size(), 3u) << "nothing is logged on failure";
}

TEST(ChatterboxManagerTiming, DecodePerTokenDividesByOneBelowTwoTokens) {
    struct Case { int64_t generated; std::string decode; };
    for (const auto& c : std::vector<Case>{{0, "decode 250.0ms/token"}, {1, "decode 250.0ms/token"}, {4, "decode 62.5ms/token"}}) {
        ChatterboxSynthesizer::Result result;
        result.samples.resize(36000);
        result.speechTokenCount = 37;
        result.generatedTokenCount = c.generated;
        result.prefillSeconds = 0.0129;
        result.decodeSeconds = 0.25;
        result.flowSeconds = 1.9999;
        result.vocoderSeconds = 0.0005;
        EXPECT_EQ(ChatterboxManager::timingLine(result),
                  "Synthesized 1.5s (37 tokens): prefill 12ms, " + c.decode + ", flow 1999ms, vocoder 0ms");
    }
}

}  // namespace chatterbox_models_tests
}  // namespace teglo
