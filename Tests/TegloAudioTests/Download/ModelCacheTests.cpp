#include <gtest/gtest.h>

#include <cerrno>

#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/TestAudio.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;

class ModelCacheTest : public ::testing::Test {
protected:
    fs::path folder() const { return temp.path() / "models" / "repo"; }
    std::optional<std::string> marker() const {
        const fs::path file = folder() / ModelCache::revisionMarkerName;
        if (!fs::exists(file)) return std::nullopt;
        return testing::snapshot(folder()).at(ModelCache::revisionMarkerName);
    }

    testing::LogCapture capture;
    testing::TestAudioFolder temp;
};

TEST_F(ModelCacheTest, PrepareKeepsAFolderAtTheRevisionAndWipesAnyOther) {
    struct Row {
        const char* name;
        std::optional<std::string> marker;  // none: no marker file
        std::string revision;
        bool kept;
        std::optional<std::string> markerAfter;
    };
    const std::string pinned = "0123456789abcdef0123456789abcdef01234567";
    const std::vector<Row> rows{
        {"main without marker", std::nullopt, "main", true, std::nullopt},
        {"pinned without marker", std::nullopt, pinned, false, pinned + "\n"},
        {"other marker at main", std::string("v1\n"), "main", false, std::nullopt},
        {"padded marker", pinned + "  \n\n\n", pinned, true, pinned + "  \n\n\n"},
        {"marker without line feed", pinned, pinned, true, pinned},
        {"other revision", std::string("v1\n"), pinned, false, pinned + "\n"},
        {"invalid UTF-8", std::string("\xff\xfe\n"), pinned, false, pinned + "\n"},
        {"main written in the marker", std::string("main\n"), "main", true, std::string("main\n")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder());
        testing::writeFile(folder() / "Encoder.mlmodelc" / "coremldata.bin", "model");
        if (row.marker) testing::writeFile(folder() / ModelCache::revisionMarkerName, *row.marker);
        ModelCache::prepareForDownload(folder(), row.revision);
        EXPECT_TRUE(fs::is_directory(folder()));
        EXPECT_EQ(fs::exists(folder() / "Encoder.mlmodelc"), row.kept);
        EXPECT_EQ(marker(), row.markerAfter);
        EXPECT_EQ(ModelCache::markerMatches(folder(), row.revision), true);
    }
    fs::remove_all(folder());
    ModelCache::prepareForDownload(folder(), pinned);
    EXPECT_EQ(marker(), pinned + "\n");
    // The marker is written whole: no temporary file is left beside it.
    EXPECT_EQ(testing::snapshot(folder()).size(), 1u);
}

TEST_F(ModelCacheTest, ContentMatchesOnlyTheListedSizeAndDigest) {
    testing::writeFile(temp.path() / "abc", "abc");
    testing::writeFile(temp.path() / "empty", "");
    fs::create_directories(temp.path() / "dir");
    const std::string abcSHA256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string abcBlob = "f2ba8f84ab5c1bce84a7b441cb1959cfc7093b7f";
    auto lfs = [](std::string id, int64_t size) { return RemoteFile{"f", size, RemoteFile::LFSSHA256{std::move(id)}}; };
    auto blob = [](std::string id, int64_t size) { return RemoteFile{"f", size, RemoteFile::GitBlobSHA1{std::move(id)}}; };
    auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    struct Row {
        const char* name;
        RemoteFile record;
        const char* file;
        bool matches;
    };
    const std::vector<Row> rows{
        {"sha-256 of abc", lfs(abcSHA256, 3), "abc", true},
        {"upper-case identifier", lfs(upper(abcSHA256), 3), "abc", true},
        {"size not listed", lfs(abcSHA256, -1), "abc", true},
        {"one byte longer than listed", lfs(abcSHA256, 2), "abc", false},
        {"63 digits", lfs(abcSHA256.substr(1), 3), "abc", false},
        {"not hexadecimal", lfs(abcSHA256.substr(0, 63) + "g", 3), "abc", false},
        {"sha-1 length for an lfs id", lfs(abcBlob, 3), "abc", false},
        {"git blob of abc", blob(abcBlob, 3), "abc", true},
        {"git blob of the empty file", blob("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391", 0), "empty", true},
        {"git blob id of other bytes", blob("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391", -1), "abc", false},
        {"no identifier", RemoteFile{"f", 3, std::nullopt}, "abc", false},
        {"missing file", lfs(abcSHA256, 3), "nothing", false},
        {"a folder", lfs(abcSHA256, -1), "dir", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ModelCache::hasMatchingContent(row.record, temp.path() / row.file), row.matches) << row.name;
}

TEST_F(ModelCacheTest, LegacyContentsListBundlesAndPlainFilesOfAnUnmarkedFolder) {
    testing::writeFile(folder() / "Encoder.mlmodelc" / "coremldata.bin", "m");
    testing::writeFile(folder() / "Encoder.mlmodelc" / "weights" / "weight.bin", "w");
    testing::writeFile(folder() / "nested" / "Inner.mlmodelc" / "coremldata.bin", "m");
    testing::writeFile(folder() / "vocab.json", "{}");
    testing::writeFile(folder() / ".hidden", "h");
    testing::writeFile(folder() / "sub" / "y.bin", "y");
    testing::writeFile(folder() / "z.bin.partial", "part");
    testing::writeFile(folder() / "z.bin.partial.etag", "\"e\"");
    const std::string pinned = "0123456789abcdef0123456789abcdef01234567";
    const auto contents = ModelCache::legacyCacheContents(folder(), pinned);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->bundles, (std::set<std::string>{"Encoder.mlmodelc", "nested/Inner.mlmodelc"}));
    EXPECT_EQ(contents->files, (std::set<std::string>{".hidden", "sub/y.bin", "vocab.json"}));

    EXPECT_FALSE(ModelCache::legacyCacheContents(folder(), "main"));
    EXPECT_FALSE(ModelCache::legacyCacheContents(temp.path() / "absent", pinned));
    testing::writeFile(temp.path() / "plain", "x");
    EXPECT_FALSE(ModelCache::legacyCacheContents(temp.path() / "plain", pinned));
    testing::writeFile(folder() / ModelCache::revisionMarkerName, "anything");
    EXPECT_FALSE(ModelCache::legacyCacheContents(folder(), pinned));

    const fs::path bundle = temp.path() / "Solo.mlmodelc";
    testing::writeFile(bundle / "coremldata.bin", "m");
    EXPECT_EQ(ModelCache::legacyCacheContents(bundle, pinned)->bundles, (std::set<std::string>{""}));
}

TEST_F(ModelCacheTest, AdoptionKeepsWhatMatchesTheHubAndDeletesTheRest) {
    const std::string pinned = "0123456789abcdef0123456789abcdef01234567";
    const std::map<std::string, std::string> hub{
        {"Encoder.mlmodelc/coremldata.bin", "encoder"},
        {"Encoder.mlmodelc/weights/weight.bin", "encoder weights"},
        {"Decoder.mlmodelc/coremldata.bin", "decoder"},
        {"Decoder.mlmodelc/weights/weight.bin", "decoder weights"},
        {"Joint.mlmodelc/coremldata.bin", "joint"},
        {"vocab.json", "{\"a\":1}"},
        {"config.json", "{\"new\":true}"},
        {"missing.bin", "never downloaded"},
    };
    std::vector<RemoteFile> listing;
    for (const auto& [path, content] : hub) listing.push_back(testing::recordOf(path, content));
    listing.push_back(RemoteFile{"unproven.json", 2, std::nullopt});

    for (const char* path : {"Encoder.mlmodelc/coremldata.bin", "Encoder.mlmodelc/weights/weight.bin",
                             "Decoder.mlmodelc/coremldata.bin", "vocab.json"})
        testing::writeFile(folder() / path, hub.at(path));
    testing::writeFile(folder() / "Decoder.mlmodelc/weights/weight.bin", "decoder weights of an older release");
    // Joint.mlmodelc is listed with one file that is absent locally: its bundle goes.
    testing::writeFile(folder() / "Joint.mlmodelc/weights/weight.bin", "stale");
    testing::writeFile(folder() / "Old.mlmodelc/coremldata.bin", "not listed any more");
    testing::writeFile(folder() / "config.json", "{\"old\":true}");
    testing::writeFile(folder() / "stale.txt", "gone from the hub");
    testing::writeFile(folder() / "unproven.json", "{}");
    testing::writeFile(folder() / "vocab.json.partial", "left over");
    testing::writeFile(folder() / "missing.bin.partial", "half");
    testing::writeFile(folder() / "missing.bin.partial.etag", "\"e\"");

    ModelCache::adoptLegacyCache(folder(), pinned, listing, std::nullopt);

    const std::map<std::string, std::string> expected{
        {ModelCache::revisionMarkerName, pinned + "\n"},
        {"Encoder.mlmodelc", "<dir>"},
        {"Encoder.mlmodelc/coremldata.bin", "encoder"},
        {"Encoder.mlmodelc/weights", "<dir>"},
        {"Encoder.mlmodelc/weights/weight.bin", "encoder weights"},
        {"vocab.json", "{\"a\":1}"},
    };
    EXPECT_EQ(testing::snapshot(folder()), expected);
    // Marked, so the download that follows keeps it.
    ModelCache::prepareForDownload(folder(), pinned);
    EXPECT_EQ(testing::snapshot(folder()), expected);
}

TEST_F(ModelCacheTest, AdoptionDeletesInOrderAndStopsUnmarkedAtTheFirstRealFailure) {
    const std::string pinned = "0123456789abcdef0123456789abcdef01234567";
    for (const char* bundle : {"A.mlmodelc", "B.mlmodelc", "C.mlmodelc"}) testing::writeFile(folder() / bundle / "coremldata.bin", "stale");
    testing::writeFile(folder() / "stale.txt", "stale");
    // A file nobody may delete, not even the owner of the folder.
    const fs::path locked = folder() / "B.mlmodelc" / "coremldata.bin";
    struct Unlock {
        fs::path file;
        ~Unlock() { (void)std::system(("chattr -i '" + file.string() + "' 2>/dev/null").c_str()); }
    } unlock{locked};
    if (std::system(("chattr +i '" + locked.string() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no immutable files here";

    try {
        ModelCache::adoptLegacyCache(folder(), pinned, {}, std::nullopt);
        ADD_FAILURE() << "adopted";
    } catch (const PlatformError& e) {
        EXPECT_FALSE(ModelCache::isMissingFile(e));
    }
    const auto after = testing::snapshot(folder());
    EXPECT_FALSE(after.count("A.mlmodelc"));
    EXPECT_TRUE(after.count("B.mlmodelc/coremldata.bin"));
    EXPECT_TRUE(after.count("C.mlmodelc/coremldata.bin"));
    EXPECT_TRUE(after.count("stale.txt"));
    EXPECT_FALSE(after.count(ModelCache::revisionMarkerName));
}

TEST_F(ModelCacheTest, AdoptionUnderASubPathComparesRelativeToTheFolder) {
    const std::string pinned = "0123456789abcdef0123456789abcdef01234567";
    testing::writeFile(folder() / "a/b.bin", "inside");
    testing::writeFile(folder() / "other/c.bin", "outside");
    ModelCache::adoptLegacyCache(folder(), pinned, {testing::recordOf("sub/a/b.bin", "inside"), testing::recordOf("other/c.bin", "outside")}, "sub");
    const auto after = testing::snapshot(folder());
    EXPECT_EQ(after.at("a/b.bin"), "inside");
    EXPECT_EQ(after.at("other/c.bin"), "outside");
    EXPECT_EQ(after.at(ModelCache::revisionMarkerName), pinned + "\n");
}

TEST_F(ModelCacheTest, AFolderThatIsABundleGoesWholeWhenOneFileDiffers) {
    const std::string pinned = "0123456789abcdef0123456789abcdef01234567";
    const fs::path bundle = temp.path() / "Solo.mlmodelc";
    testing::writeFile(bundle / "coremldata.bin", "model");
    testing::writeFile(bundle / "weights/weight.bin", "old weights");
    ModelCache::adoptLegacyCache(bundle, pinned, {testing::recordOf("coremldata.bin", "model"), testing::recordOf("weights/weight.bin", "new weights")},
                                 std::nullopt);
    EXPECT_EQ(testing::snapshot(bundle), (std::map<std::string, std::string>{{ModelCache::revisionMarkerName, pinned + "\n"}}));
}

TEST_F(ModelCacheTest, AdoptionRefusesListedPathsThatLeaveTheFolder) {
    const std::string pinned = "0123456789abcdef0123456789abcdef01234567";
    testing::writeFile(temp.path() / "models" / "precious.txt", "keep me");
    testing::writeFile(temp.path() / "x", "keep me too");
    testing::writeFile(folder() / "stale.txt", "legacy");
    const auto outside = testing::snapshot(temp.path());
    for (const char* path : {"../precious.txt", "Encoder.mlmodelc/../../x", "/etc/hostname", "a//b.json", "./vocab.json", "sub/"}) {
        SCOPED_TRACE(path);
        try {
            ModelCache::adoptLegacyCache(folder(), pinned, {RemoteFile{path, 7, RemoteFile::GitBlobSHA1{testing::gitBlobID("x")}}},
                                         path == std::string("sub/") ? std::optional<std::string>("sub") : std::nullopt);
            ADD_FAILURE() << "accepted";
        } catch (const DownloadError& e) {
            EXPECT_TRUE(e.as<DownloadError::InvalidResponse>());
        }
        EXPECT_EQ(testing::snapshot(temp.path()), outside);
    }
    EXPECT_TRUE(ModelCache::isContainedPath("Encoder.mlmodelc/weights/weight.bin"));
    EXPECT_TRUE(ModelCache::isContainedPath(".hidden/..name"));
}

TEST_F(ModelCacheTest, RobustFolderCreationReplacesBlockingFilesOnlyInsideTheModelsFolder) {
    const fs::path models = temp.path() / "models";
    testing::writeFile(models / "repo" / "Encoder.mlmodelc", "a file where a bundle folder belongs");
    ModelCache::createDirectoryRobustly(models / "repo" / "Encoder.mlmodelc" / "weights", models);
    EXPECT_TRUE(fs::is_directory(models / "repo" / "Encoder.mlmodelc" / "weights"));
    EXPECT_EQ(capture.log->messagesContaining("Removing file blocking directory creation: " + (models / "repo" / "Encoder.mlmodelc").string()).size(), 1u);

    // A file above the models folder is not ours: it stays and the creation fails.
    const fs::path blocker = temp.path() / "blocker";
    testing::writeFile(blocker, "someone else's file");
    try {
        ModelCache::createDirectoryRobustly(blocker / "Models" / "repo", blocker / "Models");
        ADD_FAILURE() << "created";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.domain(), PlatformError::cocoaDomain);
        EXPECT_EQ(e.userInfo().filePath, blocker.string());
    }
    EXPECT_EQ(testing::snapshot(temp.path()).at("blocker"), "someone else's file");

    ModelCache::createDirectoryRobustly(temp.path() / "fresh" / "a" / "b", temp.path() / "fresh");
    EXPECT_TRUE(fs::is_directory(temp.path() / "fresh" / "a" / "b"));
}

TEST_F(ModelCacheTest, LayoutErrorsCarryTheirCodesPathsAndTexts) {
    testing::writeFile(folder() / "Plain.mlmodelc", "not a folder");
    fs::create_directories(folder() / "Empty.mlmodelc");
    testing::writeFile(folder() / "Good.mlmodelc" / "coremldata.bin", "m");
    struct Row {
        const char* name;
        int64_t code;
        fs::path path;
        std::string description;
    };
    const std::vector<Row> rows{
        {"Absent.mlmodelc", 4, folder() / "Absent.mlmodelc", "Model file not found: Absent.mlmodelc"},
        {"Plain.mlmodelc", 259, folder() / "Plain.mlmodelc", "Model path is not a directory: Plain.mlmodelc"},
        {"Empty.mlmodelc", 259, folder() / "Empty.mlmodelc" / "coremldata.bin", "Missing coremldata.bin in model: Empty.mlmodelc"},
    };
    for (const Row& row : rows) {
        try {
            ModelCache::validateCompiledModelLayout(folder() / row.name, row.name);
            ADD_FAILURE() << row.name;
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.domain(), PlatformError::cocoaDomain) << row.name;
            EXPECT_EQ(e.code(), row.code) << row.name;
            EXPECT_EQ(e.userInfo().filePath, row.path.string()) << row.name;
            EXPECT_EQ(e.localizedDescription(), row.description) << row.name;
        }
    }
    EXPECT_EQ(capture.log->messagesContaining("Missing coremldata.bin in Empty.mlmodelc").size(), 1u);
    EXPECT_NO_THROW(ModelCache::validateCompiledModelLayout(folder() / "Good.mlmodelc", "Good.mlmodelc"));
    EXPECT_TRUE(ModelCache::isMissingFile(std::make_exception_ptr(PlatformError(PlatformError::cocoaDomain, 4))));
}

TEST_F(ModelCacheTest, MissingIncompleteAndUndersizedFiles) {
    testing::writeFile(folder() / "Good.mlmodelc" / "coremldata.bin", "m");
    testing::writeFile(folder() / "Partial.mlmodelc" / "coremldata.bin", "m");
    testing::writeFile(folder() / "Partial.mlmodelc" / "weights" / "weight.bin.partial", "half");
    fs::create_directories(folder() / "NoManifest.mlmodelc");
    testing::writeFile(folder() / "vocab.json", "{}");
    testing::writeFile(folder() / "short.bin", "12345");
    const std::set<std::string> required{"Good.mlmodelc", "Partial.mlmodelc", "NoManifest.mlmodelc", "Absent.mlmodelc",
                                         "vocab.json", "tokens.txt"};
    EXPECT_EQ(ModelCache::incompleteFiles(folder(), required),
              (std::vector<std::string>{"Absent.mlmodelc", "NoManifest.mlmodelc", "Partial.mlmodelc", "tokens.txt"}));
    EXPECT_EQ(ModelCache::missingModels(folder(), required), (std::vector<std::string>{"Absent.mlmodelc", "tokens.txt"}));
    try {
        ModelCache::verifyModelsPresent(folder(), required);
        ADD_FAILURE();
    } catch (const DownloadError& e) {
        EXPECT_STREQ(e.what(), "Model file not found: Absent.mlmodelc");
    }
    EXPECT_NO_THROW(ModelCache::verifyModelsPresent(folder(), {"Good.mlmodelc", "vocab.json"}));

    const std::vector<RemoteFile> listed{{"x.bin", 10, std::nullopt}, {"short.bin", 8, std::nullopt}, {"vocab.json", 2, std::nullopt},
                                         {"empty.txt", 0, std::nullopt}, {"unsized.bin", -1, std::nullopt},
                                         {"sub/short.bin", 6, std::nullopt}};
    EXPECT_EQ(ModelCache::undersizedFiles(listed, folder(), std::nullopt),
              (std::vector<std::string>{"short.bin (5/8 bytes)", "sub/short.bin (0/6 bytes)", "x.bin (0/10 bytes)"}));
    EXPECT_EQ(ModelCache::undersizedFiles(listed, folder(), "sub"),
              (std::vector<std::string>{"short.bin (5/6 bytes)", "short.bin (5/8 bytes)", "x.bin (0/10 bytes)"}));
}

TEST_F(ModelCacheTest, PurgeDeletesAndLogsButNeverFails) {
    testing::writeFile(folder() / "Encoder.mlmodelc" / "coremldata.bin", "m");
    ModelCache::purgeCorruptedCache(folder());
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_EQ(capture.log->messagesContaining("Successfully deleted corrupted cache at " + folder().string()).size(), 1u);
    const auto before = capture.log->entries().size();
    ModelCache::purgeCorruptedCache(folder());
    EXPECT_EQ(capture.log->entries().size(), before);
}

TEST(ModelCacheErrors, MissingFileIsRecognisedPlainOrWrapped) {
    auto cocoa = [](int64_t code, std::shared_ptr<const PlatformError> underlying = nullptr) {
        return PlatformError(PlatformError::cocoaDomain, code, {std::move(underlying), std::nullopt, std::nullopt});
    };
    const auto enoent = std::make_shared<const PlatformError>(PlatformError::posixDomain, ENOENT);
    struct Row {
        const char* name;
        std::exception_ptr error;
        bool missing;
    };
    const std::vector<Row> rows{
        {"no such file", std::make_exception_ptr(cocoa(4)), true},
        {"read no such file", std::make_exception_ptr(cocoa(260)), true},
        {"posix ENOENT", std::make_exception_ptr(*enoent), true},
        {"write failure over ENOENT", std::make_exception_ptr(cocoa(512, enoent)), true},
        {"twice wrapped", std::make_exception_ptr(cocoa(512, std::make_shared<const PlatformError>(cocoa(513, enoent)))), true},
        {"permission", std::make_exception_ptr(cocoa(513, std::make_shared<const PlatformError>(PlatformError::posixDomain, EACCES))), false},
        {"posix EACCES", std::make_exception_ptr(PlatformError(PlatformError::posixDomain, EACCES)), false},
        {"a download error", std::make_exception_ptr(DownloadError::modelNotFound("x")), false},
        {"the file manager's missing file", std::make_exception_ptr(FileManager::error(ENOENT, FileManager::Access::write, "/x", "Couldn\u2019t remove")), true},
    };
    for (const Row& row : rows) EXPECT_EQ(ModelCache::isMissingFile(row.error), row.missing) << row.name;
}

}  // namespace
}  // namespace teglo
