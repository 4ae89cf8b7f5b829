#include <gtest/gtest.h>

#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "../Support/ModelHubFixture.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;

struct RuleRow {
    std::optional<std::string> subPath;
    std::vector<std::string> patterns;
    const char* path;
    bool isFolder;
    bool accepted;
};

TEST(RepoIncludeRule, DecidesFoldersAndFilesAsTheRequiredNamesAsk) {
    const std::vector<std::string> encoder{"Encoder.mlmodelc/"};
    const std::vector<std::string> vocab{"vocab.txt/"};
    const std::vector<std::string> models{"models/Encoder.mlmodelc/"};
    const std::vector<std::string> none;
    const std::optional<std::string> root;
    const std::optional<std::string> sub("models");
    const std::vector<RuleRow> rows{
        // Without a sub-path: towards and into the required bundles, plus texts of the root.
        {root, encoder, "Encoder.mlmodelc", true, true},
        {root, encoder, "Encoder.mlmodelc/weights", true, true},
        {root, encoder, "Decoder.mlmodelc", true, false},
        {root, encoder, "docs", true, false},
        {root, encoder, "Encoder.mlmodelc/weights/weight.bin", false, true},
        {root, encoder, "config.json", false, true},
        {root, encoder, "vocab.txt", false, true},
        {root, encoder, "README.md", false, false},
        {root, encoder, "Decoder.mlmodelc/coremldata.bin", false, false},
        {root, vocab, "vocab.txt", false, true},
        {root, {"encoder/encoder_int8.mlmodelc/"}, "encoder", true, true},
        {root, {"tokenizer.model/"}, "tokenizer.model", false, true},
        {root, {"tokenizer.model/"}, "other.model", false, false},
        // With a sub-path: every ordinary folder below it, a bundle only when required.
        {sub, models, "models", true, true},
        {sub, models, "models/inner", true, true},
        {sub, models, "models/Encoder.mlmodelc", true, true},
        {sub, models, "models/Encoder.mlmodelc/weights", true, true},
        {sub, models, "models/Other.mlmodelc", true, false},
        {sub, models, "other", true, false},
        {sub, models, "models/tokenizer.model", false, true},
        {sub, models, "models/weights.bin", false, true},
        {sub, models, "models/config.json", false, true},
        {sub, models, "models/notes.txt", false, false},
        {sub, models, "models/Encoder.mlmodelc/coremldata.bin", false, true},
        {sub, models, "models/Other.mlmodelc/coremldata.bin", false, false},
        {sub, models, "config.json", false, false},
        {sub, models, "other/weights.bin", false, false},
        // No patterns: no restriction (below the sub-path when there is one).
        {root, none, "anything", true, true},
        {root, none, "README.md", false, true},
        {sub, none, "models/Any.mlmodelc", true, true},
        {sub, none, "models/README.md", false, true},
        {sub, none, "elsewhere/README.md", false, false},
    };
    for (const RuleRow& row : rows) {
        const auto rule = ModelHub::repoIncludeRule(row.subPath, row.patterns);
        EXPECT_EQ(rule(row.path, row.isFolder), row.accepted)
            << row.path << (row.isFolder ? " (folder)" : " (file)") << " sub " << row.subPath.value_or("none");
    }
}

class LegacyListingTest : public ::testing::Test {
protected:
    std::vector<RemoteFile> legacyListing(Repo repo, const fs::path& folder, std::vector<RemoteFile> listing,
                                          const std::optional<std::string>& subPath, bool rootFiles) {
        return ModelHub::filesForLegacyAdoption(std::move(listing), folder, repo, pinned, subPath, rootFiles,
                                                HFTreeLister::fetch(ModelHub::session()));
    }
    static std::vector<std::string> paths(const std::vector<RemoteFile>& files) {
        std::vector<std::string> out;
        for (const auto& f : files) out.push_back(f.path);
        return out;
    }

    const std::string pinned = "0123456789abcdef0123456789abcdef01234567";
    testing::ModelHubFixture f;
};

TEST_F(LegacyListingTest, NoLegacyCacheMeansNoRequest) {
    const fs::path folder = f.models() / "repo";
    testing::writeFile(folder / "a.json", "{}");
    const std::vector<RemoteFile> input{{"a.json", 2, std::nullopt}};
    EXPECT_EQ(ModelHub::filesForLegacyAdoption(input, folder, Repo::kokoro, "main", std::nullopt, true,
                                               HFTreeLister::fetch(ModelHub::session())),
              input);
    testing::writeFile(folder / ModelCache::revisionMarkerName, pinned + "\n");
    EXPECT_EQ(legacyListing(Repo::kokoro, folder, input, std::nullopt, true), input);
    EXPECT_EQ(f.hub.hub.server().requestCount(), 0u);
}

TEST_F(LegacyListingTest, AddsTheHubEntriesOfTheLegacyContentAfterTheInput) {
    f.publish(Repo::kokoro, "G2PEncoder.mlmodelc/coremldata.bin", "e");
    f.publish(Repo::kokoro, "G2PEncoder.mlmodelc/weights/weight.bin", "w");
    f.publish(Repo::kokoro, "Retired.mlmodelc/coremldata.bin", "r");
    f.publish(Repo::kokoro, "voices/af.bin", "v");
    f.publish(Repo::kokoro, "voices/bf.bin", "not legacy");
    f.publish(Repo::kokoro, "unrelated/x.json", "{}");
    const fs::path folder = f.models() / "kokoro";
    testing::writeFile(folder / "G2PEncoder.mlmodelc/coremldata.bin", "e");
    testing::writeFile(folder / "Retired.mlmodelc/coremldata.bin", "old");
    testing::writeFile(folder / "voices/af.bin", "v");
    const std::vector<RemoteFile> input{testing::recordOf("G2PEncoder.mlmodelc/coremldata.bin", "e")};
    const auto result = legacyListing(Repo::kokoro, folder, input, std::nullopt, true);
    EXPECT_EQ(paths(result), (std::vector<std::string>{"G2PEncoder.mlmodelc/coremldata.bin", "G2PEncoder.mlmodelc/weights/weight.bin",
                                                       "Retired.mlmodelc/coremldata.bin", "voices/af.bin"}));
    for (const auto& t : f.targets("/api/models/")) EXPECT_EQ(t.find("unrelated"), std::string::npos) << t;
}

TEST_F(LegacyListingTest, RootFilesOfASubPathCaseAreFoundAtTheRepositoryRootOnlyWhenAsked) {
    f.publish(Repo::zivuvoDuz, "ANE/KokoroAlbert.mlmodelc/coremldata.bin", "a");
    f.publish(Repo::zivuvoDuz, "vocab.json", "{\"root\":1}");
    const fs::path folder = f.models() / "kokoro-82m-coreml" / "ANE";
    testing::writeFile(folder / "KokoroAlbert.mlmodelc/coremldata.bin", "a");
    testing::writeFile(folder / "vocab.json", "{\"root\":1}");
    EXPECT_EQ(paths(legacyListing(Repo::zivuvoDuz, folder, {}, "ANE", true)),
              (std::vector<std::string>{"ANE/KokoroAlbert.mlmodelc/coremldata.bin", "vocab.json"}));
    EXPECT_EQ(paths(legacyListing(Repo::zivuvoDuz, folder, {}, "ANE", false)),
              (std::vector<std::string>{"ANE/KokoroAlbert.mlmodelc/coremldata.bin"}));
}

TEST_F(LegacyListingTest, AFolderThatIsABundleTakesEverythingBelowTheStart) {
    f.publish(Repo::kokoro, "a.json", "{}");
    f.publish(Repo::kokoro, "deep/b.bin", "b");
    const fs::path folder = f.models() / "Whole.mlmodelc";
    testing::writeFile(folder / "coremldata.bin", "m");
    EXPECT_EQ(paths(legacyListing(Repo::kokoro, folder, {}, std::nullopt, true)), (std::vector<std::string>{"a.json", "deep/b.bin"}));
}

}  // namespace
}  // namespace teglo
