#include <gtest/gtest.h>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "../Support/ModelHubFixture.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticParakeetV3;

class ModelHubLoadingTest : public ::testing::Test {
protected:
    void SetUp() override { parakeet.writeFolder(f.hubRepository(Repo::parakeetV3)); }

    ModelHub::ModelDictionary loadV3(const std::vector<std::string>& names = SyntheticParakeetV3::bundleNames) {
        return f.run([&] {
            return ModelHub::loadModels(Repo::parakeetV3, names, f.models(), MLComputeUnits::cpuOnly, "int8", DownloadConfig::default_,
                                        f.recorder(), f.options());
        });
    }

    testing::ModelHubFixture f;
    SyntheticParakeetV3 parakeet;
};

TEST_F(ModelHubLoadingTest, TheDictationRoadDownloadsLoadsRecoversAndStaysOffline) {
    // From an empty models folder: the synthetic set arrives, unmarked at "main", and loads.
    const auto models = loadV3();
    ASSERT_EQ(models.size(), 4u);
    for (const std::string& name : SyntheticParakeetV3::bundleNames) {
        ASSERT_TRUE(models.count(name)) << name;
        EXPECT_EQ(models.at(name)->configuration().computeUnits, MLComputeUnits::cpuOnly);
        EXPECT_TRUE(models.at(name)->configuration().allowLowPrecisionAccumulationOnGPU);
    }
    const fs::path folder = f.folderOf(Repo::parakeetV3);
    EXPECT_FALSE(fs::exists(folder / ModelCache::revisionMarkerName));
    EXPECT_TRUE(fs::exists(folder / SyntheticParakeetV3::vocabularyFileName));
    EXPECT_EQ(f.logged("Models not found in cache at " + folder.string()).size(), 1u);
    EXPECT_EQ(f.logged("Compiled model Encoder.mlmodelc in ").size(), 1u);

    // Present: nothing goes to the hub.
    const auto requests = f.hub.hub.server().requestCount();
    EXPECT_EQ(loadV3().size(), 4u);
    EXPECT_EQ(f.hub.hub.server().requestCount(), requests);
    EXPECT_EQ(f.logged("Found parakeet-tdt-0.6b-v3 locally, no download needed").size(), 1u);

    // A damaged bundle: the first load fails, the folder is purged, downloaded and loaded again.
    testing::writeFile(folder / "Encoder.mlmodelc" / "coremldata.bin", "not a manifest");
    EXPECT_EQ(loadV3().size(), 4u);
    EXPECT_EQ(f.logged("First load failed: ").size(), 1u);
    EXPECT_EQ(f.logged("Deleting cache and re-downloading\u2026").size(), 1u);
    EXPECT_EQ(f.logged("Successfully deleted corrupted cache at " + folder.string()).size(), 1u);
    EXPECT_GT(f.hub.hub.server().requestCount(), requests);
    EXPECT_NE(testing::contentOf(folder / "Encoder.mlmodelc" / "coremldata.bin"), "not a manifest");

    // Offline with one file missing: exactly that file is named, and the hub hears nothing.
    fs::remove_all(folder / "Decoder.mlmodelc");
    ModelHub::setOfflineMode(true);
    const auto offlineBefore = f.hub.hub.server().requestCount();
    try {
        loadV3();
        ADD_FAILURE();
    } catch (const DownloadError& e) {
        const auto* missing = e.as<DownloadError::ModelMissing>();
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->repo, "parakeet-tdt-0.6b-v3");
        EXPECT_EQ(missing->missing, (std::vector<std::string>{"Decoder.mlmodelc"}));
    }
    EXPECT_EQ(f.hub.hub.server().requestCount(), offlineBefore);
    EXPECT_EQ(f.logged("Offline mode: required models missing at " + folder.string() + ": [\"Decoder.mlmodelc\"]").size(), 1u);
}

TEST_F(ModelHubLoadingTest, ProgressCoversListingDownloadAndCompiling) {
    loadV3();
    f.reports.clear();
    loadV3({"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc"});
    const auto reports = f.progress();
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0].fractionCompleted, 0.5);
    EXPECT_TRUE(std::holds_alternative<DownloadPhase::Downloading>(reports[0].phase.value));
    const std::vector<std::pair<double, std::string>> compiling{
        {0.5, "Preprocessor.mlmodelc"}, {0.5 + 1.0 / 6, "Encoder.mlmodelc"}, {0.5 + 2.0 / 6, "Decoder.mlmodelc"}, {1.0, ""}};
    for (size_t i = 0; i < compiling.size(); ++i) {
        EXPECT_NEAR(reports[i + 1].fractionCompleted, compiling[i].first, 1e-12);
        const auto* phase = std::get_if<DownloadPhase::Compiling>(&reports[i + 1].phase.value);
        ASSERT_TRUE(phase);
        EXPECT_EQ(phase->modelName, compiling[i].second);
    }
}

TEST_F(ModelHubLoadingTest, AnUnmarkedFolderIsCurrentOnlyAtMain) {
    loadV3();
    const auto requests = f.hub.hub.server().requestCount();
    // Marked with "main" plus a line feed: still current.
    testing::writeFile(f.folderOf(Repo::parakeetV3) / ModelCache::revisionMarkerName, "main\n");
    loadV3();
    EXPECT_EQ(f.hub.hub.server().requestCount(), requests);
    // A revision override asks for a pinned revision: the unmarked copy is listed again and marked.
    fs::remove(f.folderOf(Repo::parakeetV3) / ModelCache::revisionMarkerName);
    ModelRegistry::setRevisionOverrides({{remotePath(Repo::parakeetV3), "0123456789abcdef0123456789abcdef01234567"}});
    loadV3();
    ModelRegistry::setRevisionOverrides({});
    EXPECT_GT(f.hub.hub.server().requestCount(), requests);
    EXPECT_EQ(testing::contentOf(f.folderOf(Repo::parakeetV3) / ModelCache::revisionMarkerName),
              "0123456789abcdef0123456789abcdef01234567\n");
    // Adoption kept the matching files: nothing was transferred again.
    const auto all = f.hub.hub.server().requests();
    for (size_t i = requests; i < all.size(); ++i) EXPECT_EQ(all[i].target.find("/resolve/"), std::string::npos) << all[i].target;
}

TEST_F(ModelHubLoadingTest, AFirstFailureIsClassifiedBeforeTheCacheIsTouched) {
    loadV3();
    const fs::path folder = f.folderOf(Repo::parakeetV3);
    const std::set<std::string> required(SyntheticParakeetV3::bundleNames.begin(), SyntheticParakeetV3::bundleNames.end());
    struct Row {
        const char* name;
        std::function<std::exception_ptr()> failure;
        bool offline;
        const char* logLine;
        bool purged;
    };
    const std::vector<Row> rows{
        {"offline", [] { return std::make_exception_ptr(std::runtime_error("broken")); }, true,
         "Offline mode: load failed and re-download blocked. broken", false},
        {"cancelled", [] { return std::make_exception_ptr(daxel::CancellationError()); }, false, "Load cancelled; preserving model cache. ", false},
        {"timed out", [] { return std::make_exception_ptr(daxel::URLError(daxel::URLErrorCode::timedOut)); }, false,
         "Load failed with transient network error; preserving model cache for resume. ", false},
        {"anything else", [] { return std::make_exception_ptr(std::runtime_error("bad model")); }, false, "First load failed: bad model", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::writeFile(folder / "sentinel.txt", "still here");
        ModelHub::setOfflineMode(row.offline);
        int calls = 0;
        std::function<int()> load = [&]() -> int {
            if (++calls == 1) std::rethrow_exception(row.failure());
            return 42;
        };
        try {
            const int value = f.run([&] {
                return ModelHub::loadWithRecovery<int>(Repo::parakeetV3, f.models(), required, "int8", DownloadConfig::default_, {}, load,
                                                       f.options());
            });
            EXPECT_TRUE(row.purged);
            EXPECT_EQ(value, 42);
            EXPECT_EQ(calls, 2);
        } catch (...) {
            EXPECT_FALSE(row.purged);
            EXPECT_EQ(calls, 1);
        }
        ModelHub::setOfflineMode(false);
        EXPECT_EQ(f.logged(row.logLine).size(), 1u);
        EXPECT_EQ(fs::exists(folder / "sentinel.txt"), !row.purged);
        EXPECT_TRUE(fs::exists(folder / "Encoder.mlmodelc" / "coremldata.bin"));
    }
}

TEST_F(ModelHubLoadingTest, ASecondFailureIsDiagnosedAgainstThePublishedSizes) {
    const std::set<std::string> required{"Encoder.mlmodelc", "Decoder.mlmodelc"};
    struct Row {
        const char* name;
        bool truncate;
        const char* logLine;
    };
    const std::vector<Row> rows{
        {"intact", false,
         "Load still failing but all 4 required parakeet-tdt-0.6b-v3 files match their published HuggingFace sizes \u2014 the "
         "download is intact and re-downloading cannot fix this. The model likely cannot run on this hardware/OS; try a different "
         "precision or variant."},
        {"truncated", true,
         "Load still failing and 1 parakeet-tdt-0.6b-v3 file(s) are smaller than their published HuggingFace size \u2014 the cache "
         "is truncated; clear it (ModelHub.clearCache) and re-download: Encoder.mlmodelc/weights/weight.bin (3/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int calls = 0;
        std::function<int()> load = [&]() -> int {
            ++calls;
            if (row.truncate && calls == 2) testing::writeFile(f.folderOf(Repo::parakeetV3) / "Encoder.mlmodelc/weights/weight.bin", "cut");
            throw std::runtime_error("cannot run here");
        };
        EXPECT_THROW(f.run([&] {
            return ModelHub::loadWithRecovery<int>(Repo::parakeetV3, f.models(), required, std::nullopt, DownloadConfig::default_, {},
                                                   load, f.options());
        }),
                     std::runtime_error);
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(f.logged(row.logLine).size(), 1u);
    }
}

TEST_F(ModelHubLoadingTest, OfflineAvailabilityNamesMissingAndIncompleteFiles) {
    loadV3();
    const fs::path folder = f.folderOf(Repo::parakeetV3);
    testing::writeFile(folder / "Encoder.mlmodelc/weights/weight.bin.partial", "half");
    fs::remove_all(folder / "JointDecisionv3.mlmodelc");
    ModelHub::setOfflineMode(true);
    const std::set<std::string> required(SyntheticParakeetV3::bundleNames.begin(), SyntheticParakeetV3::bundleNames.end());
    try {
        ModelHub::loadWithRecovery<int>(Repo::parakeetV3, f.models(), required, "int8", DownloadConfig::default_, {},
                                        std::function<int()>([] { return 1; }));
        ADD_FAILURE();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.as<DownloadError::ModelMissing>()->missing, (std::vector<std::string>{"Encoder.mlmodelc", "JointDecisionv3.mlmodelc"}));
    }
    EXPECT_EQ(f.logged("Offline mode: required models missing or incomplete at " + folder.string() +
                       ": [\"Encoder.mlmodelc\", \"JointDecisionv3.mlmodelc\"]")
                  .size(),
              1u);
}

TEST_F(ModelHubLoadingTest, ClearingCaches) {
    try {
        ModelHub::clearCache(Repo::diarizer, f.models());
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_TRUE(ModelCache::isMissingFile(e));
    }
    loadV3();
    ModelHub::clearCache(Repo::parakeetV3, f.models());
    EXPECT_FALSE(fs::exists(f.folderOf(Repo::parakeetV3)));

    const fs::path home = f.local.path() / "home";
    f.hub.env.set("HOME", home.c_str());
    f.hub.env.set("XDG_DATA_HOME", (home / "share").c_str());
    testing::writeFile(MLModelConfigurationUtils::defaultModelsDirectory(Repo::kokoro) / "x.json", "{}");
    testing::writeFile(home / ".cache" / "tegloaudio" / "voice.bin", "v");
    testing::writeFile(home / ".cache" / "other" / "keep", "k");
    ModelHub::clearAllCaches();
    EXPECT_FALSE(fs::exists(MLModelConfigurationUtils::defaultModelsDirectory()));
    EXPECT_FALSE(fs::exists(home / ".cache" / "tegloaudio"));
    EXPECT_TRUE(fs::exists(home / ".cache" / "other" / "keep"));
    EXPECT_TRUE(fs::exists(home / "share"));
    EXPECT_NO_THROW(ModelHub::clearAllCaches());
    EXPECT_EQ(f.logged("All model caches cleared").size(), 2u);
}

}  // namespace
}  // namespace teglo
