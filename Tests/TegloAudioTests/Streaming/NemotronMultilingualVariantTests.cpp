#include <gtest/gtest.h>

#include "../Support/ModelHubFixture.hpp"
#include "ScriptedMultilingualModels.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

namespace teglo::multilingual_variant_tests {
namespace {

namespace fs = std::filesystem;
using Manager = StreamingNemotronMultilingualAsrManager;
using Models = testing::ScriptedMultilingualModels;

TEST(NemotronMultilingualVariantTests, LanguageCodesGoToTheLatinGroupByPrefix) {
    for (const char* code : {"EN", "en-US", "en-GB", "es", "fr", "it", "pt-BR", "de", "DE", "english"})
        EXPECT_EQ(Manager::languageDirectory(code), "latin") << code;
    for (const char* code : {"ja", "zh", "ru", "", "e", "nl"}) EXPECT_EQ(Manager::languageDirectory(code), "multilingual") << code;
}

class VariantDownloadTest : public ::testing::Test {
protected:
    /// Publishes a variant below `subPath` of the multilingual repository: every model as a
    /// compiled bundle and as a package, metadata and a tokenizer.
    void publishVariant(const std::string& subPath, const std::string& tokenizer = Models::tokenizer()) {
        const fs::path staging = f.local.path() / "staging" / subPath;
        const std::set<std::string> all{"encoder", "decoder", "joint", "decoder_joint"};
        models.write(staging, all);
        models.write(staging, all, Models::packaged(all));
        testing::writeFile(staging / "tokenizer.json", tokenizer);
        for (const auto& entry : fs::recursive_directory_iterator(staging))
            if (entry.is_regular_file())
                f.publish(Repo::nemotronMultilingual, subPath + "/" + entry.path().lexically_relative(staging).generic_string(),
                          testing::contentOf(entry.path()));
    }
    fs::path root() const { return f.models(); }
    fs::path variantFolder(const std::string& subPath) const { return root() / "nemotron-multilingual" / subPath; }
    fs::path download(const std::string& code, int64_t chunkMs) {
        return f.run([&] { return Manager::downloadVariant(code, chunkMs, root(), f.recorder(), f.options()); });
    }
    /// A cached variant whose tokenizer maps "<blank>" also to id 5.
    void cacheCorruptVariant(const std::string& subPath) {
        testing::writeFile(variantFolder(subPath) / "metadata.json", Models::metadata());
        testing::writeFile(variantFolder(subPath) / "tokenizer.json", corruptTokenizer());
    }
    static std::string corruptTokenizer() { return R"({"5": "<blank>", "40": "<blank>", "6": "rk"})"; }

    testing::ModelHubFixture f;
    Models models;
};

TEST_F(VariantDownloadTest, AFreshVariantArrivesWithCompiledBundlesOnly) {
    publishVariant("latin/560ms");
    publishVariant("multilingual/1120ms");
    const fs::path folder = download("pt-BR", 560);
    EXPECT_EQ(folder, variantFolder("latin/560ms"));
    EXPECT_TRUE(fs::exists(folder / "metadata.json"));
    EXPECT_TRUE(fs::exists(folder / "tokenizer.json"));
    EXPECT_TRUE(fs::exists(folder / "encoder.mlmodelc" / "coremldata.bin"));
    for (const auto& entry : fs::recursive_directory_iterator(root()))
        EXPECT_EQ(entry.path().string().find(".mlpackage"), std::string::npos) << entry.path();
    EXPECT_FALSE(fs::exists(variantFolder("multilingual/1120ms")));
    for (const auto& target : f.fileTargets()) EXPECT_EQ(target.find(".mlpackage"), std::string::npos) << target;
    EXPECT_EQ(f.logged("Downloading multilingual variant latin/560ms (.mlmodelc only)...").size(), 1u);
    EXPECT_FALSE(f.progress().empty());

    // Once there, the variant is used as it is, without the hub.
    const size_t requests = f.targets().size();
    EXPECT_EQ(download("de", 560), folder);
    EXPECT_EQ(f.targets().size(), requests);
    EXPECT_EQ(f.logged("Using cached multilingual variant at " + folder.string()).size(), 1u);
}

TEST_F(VariantDownloadTest, WithoutARootTheVariantGoesBelowTheApplicationSupportFolder) {
    publishVariant("latin/1120ms");
    f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "support").c_str());
    const fs::path folder = f.run([&] { return Manager::downloadVariant("fr", 1120, std::nullopt, {}, f.options()); });
    EXPECT_EQ(folder, f.local.path() / "support" / "TegloAudio" / "Models" / "nemotron-multilingual" / "latin" / "1120ms");
    EXPECT_TRUE(fs::exists(folder / "metadata.json"));

    // A home that is no absolute folder gives no application-support folder to keep models in.
    f.hub.env.set("XDG_DATA_HOME", nullptr);
    f.hub.env.set("HOME", "relative-home");
    EXPECT_THROW(Manager::downloadVariant("fr", 1120, std::nullopt, {}, f.options()), ASRError);
}

TEST_F(VariantDownloadTest, ACachedTokenizerIsCorruptOnlyWithAStrayBlankUnderADecimalId) {
    const fs::path folder = f.local.path() / "check";
    testing::writeFile(folder / "metadata.json", R"({"vocab_size": 13087})");
    struct Case {
        std::optional<std::string> tokenizer;  // none: no file
        bool corrupt;
    };
    const std::vector<Case> cases{
        {R"({"5": "<blank>", "13087": "<blank>"})", true},
        {R"({"+5": "<blank>"})", true},
        {R"({"13087": "<blank>", "1": "a"})", false},
        {R"({"x5": "<blank>", "13087": "<blank>"})", false},
        {R"(["<blank>"])", false},
        {R"({"5": "<blank>", "6": 7})", false},
        {"{", false},
        {std::nullopt, false},
    };
    for (const auto& [tokenizer, corrupt] : cases) {
        SCOPED_TRACE(tokenizer.value_or("(no file)"));
        fs::remove(folder / "tokenizer.json");
        if (tokenizer) testing::writeFile(folder / "tokenizer.json", *tokenizer);
        EXPECT_EQ(Manager::tokenizerHasCorruptBlankEntry(folder / "tokenizer.json", folder / "metadata.json"), corrupt);
    }
    testing::writeFile(folder / "tokenizer.json", R"({"5": "<blank>"})");
    EXPECT_FALSE(Manager::tokenizerHasCorruptBlankEntry(folder / "tokenizer.json", folder / "missing.json"));
}

TEST_F(VariantDownloadTest, ACorruptCachedTokenizerIsFetchedAgainAndTheBackupRemoved) {
    publishVariant("latin/560ms");
    cacheCorruptVariant("latin/560ms");
    // A backup left by an interrupted repair goes first.
    testing::writeFile(variantFolder("latin/560ms") / "tokenizer.json.corrupt", "stale");
    const fs::path folder = download("en", 560);
    EXPECT_EQ(testing::contentOf(folder / "tokenizer.json"), Models::tokenizer());
    EXPECT_FALSE(fs::exists(folder / "tokenizer.json.corrupt"));
    EXPECT_EQ(f.logged("Cached tokenizer.json at " + (folder / "tokenizer.json").string() +
                       " has a corrupt duplicate '<blank>' entry \u2014 re-downloading the fixed file")
                  .size(),
              1u);
    EXPECT_EQ(f.logged("Repaired tokenizer.json for latin/560ms").size(), 1u);
}

TEST_F(VariantDownloadTest, ARepairThatCannotReachTheHubKeepsTheCachedTokenizer) {
    cacheCorruptVariant("latin/560ms");
    HFClient::setOfflineMode(true);
    const fs::path folder = download("en", 560);
    HFClient::setOfflineMode(false);
    EXPECT_EQ(folder, variantFolder("latin/560ms"));
    EXPECT_EQ(testing::contentOf(folder / "tokenizer.json"), corruptTokenizer());
    EXPECT_FALSE(fs::exists(folder / "tokenizer.json.corrupt"));
    const auto warnings = f.logged("Could not re-download tokenizer.json (");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("); keeping the cached copy"), std::string::npos);
}

TEST_F(VariantDownloadTest, DownloadThenPreloadServesTwoRecognisers) {
    publishVariant("latin/560ms", Models::tokenizer());
    const auto set = f.run(
        [&] { return Manager::downloadAndPreloadShared("pt-BR", 560, root(), std::nullopt, f.recorder(), f.options()); });
    EXPECT_TRUE(set.decoderJoint && set.decoder && set.joint);
    EXPECT_EQ(set.config.chunkMs, 560);
    for (const auto& target : f.fileTargets()) EXPECT_EQ(target.find(".mlpackage"), std::string::npos) << target;
    EXPECT_TRUE(f.logged("Compiled + loaded shared").empty());
    Manager one, two;
    one.loadFromShared(set);
    two.loadFromShared(set);
    EXPECT_EQ(one.snapshot().decoderJoint, two.snapshot().decoderJoint);
    EXPECT_NE(one.snapshot().hState, two.snapshot().hState);

    // A failed download fails the whole call.
    HFClient::setOfflineMode(true);
    EXPECT_ANY_THROW(Manager::downloadAndPreloadShared("ja", 1120, root(), std::nullopt, {}, f.options()));
    HFClient::setOfflineMode(false);
}

}  // namespace
}  // namespace teglo::multilingual_variant_tests
