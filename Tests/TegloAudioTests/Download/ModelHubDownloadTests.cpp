#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "../Support/ModelHubFixture.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using daxel::testsupport::ScriptedReply;

class ModelHubDownloadTest : public ::testing::Test {
protected:
    void publishV3Set() {
        for (const std::string bundle : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc",
                                          "Encoder_v2.mlmodelc"}) {
            f.publish(Repo::parakeetV3, bundle + "/coremldata.bin", "manifest of " + bundle);
            f.publish(Repo::parakeetV3, bundle + "/weights/weight.bin", "weights of " + bundle);
        }
        f.publish(Repo::parakeetV3, "parakeet_vocab.json", "{\"0\":\"a\"}");
        f.publish(Repo::parakeetV3, "config.json", "{}");
        f.publish(Repo::parakeetV3, "README.md", "# read me");
        f.publish(Repo::parakeetV3, "docs/notes.txt", "not visited");
    }
    void download(Repo repo, std::optional<std::string> variant = std::nullopt, std::set<std::string> additional = {}) {
        f.run([&] { ModelHub::download(repo, f.models(), variant, additional, DownloadConfig::default_, f.recorder(), f.options()); });
    }

    testing::ModelHubFixture f;
};

TEST_F(ModelHubDownloadTest, FetchesTheRequiredFilesOfTheVariantAndTheRootTexts) {
    publishV3Set();
    download(Repo::parakeetV3, "int8");

    const auto files = testing::snapshot(f.folderOf(Repo::parakeetV3));
    std::set<std::string> names;
    for (const auto& [path, content] : files)
        if (content != "<dir>") names.insert(path);
    EXPECT_EQ(names, (std::set<std::string>{"Decoder.mlmodelc/coremldata.bin", "Decoder.mlmodelc/weights/weight.bin",
                                            "Encoder.mlmodelc/coremldata.bin", "Encoder.mlmodelc/weights/weight.bin",
                                            "JointDecisionv3.mlmodelc/coremldata.bin", "JointDecisionv3.mlmodelc/weights/weight.bin",
                                            "Preprocessor.mlmodelc/coremldata.bin", "Preprocessor.mlmodelc/weights/weight.bin",
                                            "config.json", "parakeet_vocab.json"}));
    EXPECT_EQ(files.at("Encoder.mlmodelc/weights/weight.bin"), "weights of Encoder.mlmodelc");
    // "main" is never written as a marker, and nothing is left over from the transfers.
    EXPECT_FALSE(files.count(ModelCache::revisionMarkerName));
    EXPECT_EQ(f.fileTargets().size(), 10u);
    for (const auto& t : f.targets("/api/models/")) EXPECT_EQ(t.find("docs"), std::string::npos) << t;

    EXPECT_EQ(f.logged("Downloading parakeet-tdt-0.6b-v3 from HuggingFace...").size(), 1u);
    EXPECT_EQ(f.logged("Found 10 files to download").size(), 1u);
    EXPECT_EQ(f.logged("Downloaded 10/10 files").size(), 1u);
    EXPECT_EQ(f.logged("Downloaded all required models for parakeet-tdt-0.6b-v3").size(), 1u);

    const auto reports = f.progress();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().fractionCompleted, 0.0);
    EXPECT_TRUE(std::holds_alternative<DownloadPhase::Listing>(reports.front().phase.value));
    for (const auto& r : reports) EXPECT_LE(r.fractionCompleted, 0.5);
    EXPECT_EQ(reports.back().fractionCompleted, 0.5);
    const auto* last = std::get_if<DownloadPhase::Downloading>(&reports.back().phase.value);
    ASSERT_TRUE(last);
    EXPECT_EQ((std::pair{last->completedFiles, last->totalFiles}), (std::pair{10, 10}));

    // Everything present: no transfer, only the listing report, no per-file line.
    f.reports.clear();
    const auto before = f.fileTargets().size();
    download(Repo::parakeetV3, "int8");
    EXPECT_EQ(f.fileTargets().size(), before);
    EXPECT_EQ(f.progress().size(), 1u);
    EXPECT_EQ(f.logged("Downloaded 10/10 files").size(), 1u);
    EXPECT_EQ(f.logged("Downloaded all required models for parakeet-tdt-0.6b-v3").size(), 2u);
}

TEST_F(ModelHubDownloadTest, OfflineSendsNothingAndCreatesNothing) {
    publishV3Set();
    ModelHub::setOfflineMode(true);
    try {
        download(Repo::parakeetV3);
        ADD_FAILURE();
    } catch (const DownloadError& e) {
        ASSERT_TRUE(e.as<DownloadError::NetworkDisabled>());
        EXPECT_EQ(e.as<DownloadError::NetworkDisabled>()->operation, "download(parakeet-tdt-0.6b-v3)");
        EXPECT_STREQ(e.what(), "TegloAudio offline mode: download(parakeet-tdt-0.6b-v3) blocked");
    }
    EXPECT_EQ(f.hub.hub.server().requestCount(), 0u);
    EXPECT_FALSE(fs::exists(f.models()));
    EXPECT_TRUE(f.progress().empty());
}

TEST_F(ModelHubDownloadTest, TwelveFilesLogEveryTenthAndTheLastAndReportByBytes) {
    const std::string bundle = ModelNames::VAD::sileroVadFile;
    f.publish(Repo::vad, bundle + "/coremldata.bin", "manifest");
    for (int i = 1; i <= 10; ++i) f.publish(Repo::vad, bundle + "/weights/w" + std::to_string(i) + ".bin", std::string(100, 'a' + i));
    f.publish(Repo::vad, bundle + "/empty.bin", "");
    download(Repo::vad);

    EXPECT_EQ(f.logged("Found 12 files to download").size(), 1u);
    EXPECT_EQ(f.logged("Downloaded 10/12 files").size(), 1u);
    EXPECT_EQ(f.logged("Downloaded 12/12 files").size(), 1u);
    EXPECT_TRUE(f.logged("Downloaded 11/12 files").empty());
    // The empty file is made without a request.
    EXPECT_EQ(f.fileTargets().size(), 11u);
    EXPECT_TRUE(fs::is_regular_file(f.folderOf(Repo::vad) / bundle / "empty.bin"));
    EXPECT_EQ(fs::file_size(f.folderOf(Repo::vad) / bundle / "empty.bin"), 0u);
    const auto reports = f.progress();
    EXPECT_EQ(reports.back().fractionCompleted, 0.5);
    const auto* last = std::get_if<DownloadPhase::Downloading>(&reports.back().phase.value);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->completedFiles, 12);
    EXPECT_EQ(last->totalFiles, 12);
}

TEST_F(ModelHubDownloadTest, WithoutSizesTheFractionCountsFiles) {
    // A listing that gives no sizes: every entry counts 0 bytes.
    const std::string bundle = ModelNames::VAD::sileroVadFile;
    f.publish(Repo::vad, bundle + "/coremldata.bin", "manifest");
    f.publish(Repo::vad, bundle + "/weights/weight.bin", "weights");
    f.hub.hub.server().enqueue(ScriptedReply::json(200, R"([{"type":"directory","path":")" + bundle + R"("}])"));
    f.hub.hub.server().enqueue(ScriptedReply::json(200, R"([{"type":"file","path":")" + bundle + R"(/coremldata.bin"},)"
                                                        R"({"type":"file","path":")" + bundle + R"(/weights/weight.bin"}])"));
    download(Repo::vad);
    std::vector<double> downloading;
    for (const auto& r : f.progress())
        if (std::holds_alternative<DownloadPhase::Downloading>(r.phase.value)) downloading.push_back(r.fractionCompleted);
    EXPECT_EQ(downloading, (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(testing::contentOf(f.folderOf(Repo::vad) / bundle / "weights/weight.bin"), "weights");
}

TEST_F(ModelHubDownloadTest, ASubPathCaseFindsItsRootVocabularyThroughTheFallBackListing) {
    for (const char* bundle : {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc"})
        f.publish(Repo::parakeetEou160, std::string("160ms/") + bundle + "/coremldata.bin", bundle);
    f.publish(Repo::parakeetEou160, "160ms/tokenizer.model", "spm");
    f.publish(Repo::parakeetEou160, "160ms/notes.txt", "not kept below the sub-path");
    f.publish(Repo::parakeetEou160, "160ms/Other.mlmodelc/coremldata.bin", "not required");
    f.publish(Repo::parakeetEou160, "320ms/decoder.mlmodelc/coremldata.bin", "another chunk size");
    f.publish(Repo::parakeetEou160, "vocab.json", "{\"root\":true}");
    download(Repo::parakeetEou160);

    const auto files = testing::snapshot(f.folderOf(Repo::parakeetEou160));
    EXPECT_EQ(files.at("vocab.json"), "{\"root\":true}");
    EXPECT_EQ(files.at("tokenizer.model"), "spm");
    EXPECT_EQ(files.at("decoder.mlmodelc/coremldata.bin"), "decoder.mlmodelc");
    EXPECT_FALSE(files.count("notes.txt"));
    EXPECT_FALSE(files.count("Other.mlmodelc"));
    EXPECT_EQ(f.folderOf(Repo::parakeetEou160), f.models() / "parakeet-eou-streaming" / "160ms");
    const auto listings = f.targets("/api/models/");
    EXPECT_EQ(std::count_if(listings.begin(), listings.end(), [](const std::string& t) { return t.find("/320ms") != std::string::npos; }), 0);
}

TEST_F(ModelHubDownloadTest, AMissingRequiredNameFailsAfterEverythingListedArrived) {
    publishV3Set();
    try {
        download(Repo::parakeetV3, "int4", {"tokens.txt"});
        ADD_FAILURE();
    } catch (const DownloadError& e) {
        ASSERT_TRUE(e.as<DownloadError::ModelNotFound>());
        EXPECT_EQ(e.as<DownloadError::ModelNotFound>()->path, "EncoderInt4.mlmodelc");
    }
    EXPECT_TRUE(fs::exists(f.folderOf(Repo::parakeetV3) / "Decoder.mlmodelc/weights/weight.bin"));
}

TEST_F(ModelHubDownloadTest, AddressesArePercentEncodedWhileDestinationsKeepTheName) {
    publishV3Set();
    f.publish(Repo::parakeetV3, "my vocab.json", "{\"space\":1}");
    f.hub.env.set("HF_TOKEN", "hf_secret");
    download(Repo::parakeetV3, std::nullopt, {"my vocab.json"});
    EXPECT_EQ(testing::contentOf(f.folderOf(Repo::parakeetV3) / "my vocab.json"), "{\"space\":1}");
    const auto files = f.fileTargets();
    EXPECT_NE(std::find(files.begin(), files.end(), "/TegloInference/parakeet-tdt-0.6b-v3-coreml/resolve/main/my%20vocab.json"), files.end());
    for (const auto& r : f.hub.hub.server().requests()) EXPECT_EQ(r.header("Authorization"), "Bearer hf_secret") << r.target;
}

TEST_F(ModelHubDownloadTest, ListedPathsThatLeaveTheFolderAreRefusedBeforeAnythingIsWritten) {
    const std::string bundle = ModelNames::VAD::sileroVadFile;
    testing::writeFile(f.local.path() / "x", "outside the models folder");
    testing::writeFile(f.models() / "keep.txt", "beside the repository folder");
    for (const std::string& path : {bundle + "/../../x", std::string("/x.json"), bundle + "//weights.json"}) {
        SCOPED_TRACE(path);
        const auto before = testing::snapshot(f.local.path());
        f.hub.hub.server().enqueue(ScriptedReply::json(200, R"([{"type":"file","path":")" + path + R"(","size":4,"oid":"0"}])"));
        try {
            download(Repo::vad);
            ADD_FAILURE() << "accepted";
        } catch (const DownloadError& e) {
            EXPECT_TRUE(e.as<DownloadError::InvalidResponse>());
        }
        EXPECT_EQ(testing::snapshot(f.local.path()), before);
        EXPECT_TRUE(f.fileTargets().empty());
    }
}

TEST_F(ModelHubDownloadTest, AHubThatLeadsOutOfTheFolderWithoutEndFailsAfterFewRequestsAndWritesNothing) {
    // Every folder holds one more that climbs out and back in, an absolute file and one that
    // leaves the folder; the hub gives up only after 500 levels.
    const std::string bundle = ModelNames::VAD::sileroVadFile;
    testing::writeFile(f.local.path() / "x", "outside the models folder");
    std::mutex mutex;
    std::string folder;
    int levels = 0;
    f.hub.hub.server().setFallback([&](const daxel::testsupport::RecordedRequest& request) {
        if (request.target.rfind("/api/models/", 0) != 0) return ScriptedReply::text(404, "");
        std::lock_guard lock(mutex);
        if (++levels > 500) return ScriptedReply::json(200, "[]");
        folder = folder.empty() ? bundle : folder + "/../" + bundle;
        return ScriptedReply::json(200, R"([{"type":"directory","path":")" + folder + R"("},)" +
                                            R"({"type":"file","path":"/etc/absolute.json","size":4,"oid":"0"},)" +
                                            R"({"type":"file","path":")" + folder + R"(/../../../x","size":4,"oid":"0"}])");
    });
    const auto local = testing::snapshot(f.local.path());
    const auto hub = testing::snapshot(f.hub.folder.path());
    try {
        download(Repo::vad);
        ADD_FAILURE() << "accepted";
    } catch (const DownloadError& e) {
        EXPECT_TRUE(e.as<DownloadError::DownloadFailed>()) << e.what();
    }
    EXPECT_LE(f.hub.hub.server().requestCount(), 1 + HFTreeLister::maxFolderDepth);
    EXPECT_TRUE(f.fileTargets().empty());
    EXPECT_EQ(testing::snapshot(f.local.path()), local);
    EXPECT_EQ(testing::snapshot(f.hub.folder.path()), hub);
}

TEST_F(ModelHubDownloadTest, BytesOfTwoVersionsJoinedAtAResumeAreNotCached) {
    const std::string bundle = ModelNames::VAD::sileroVadFile;
    const std::string fresh(4096, 'n');
    f.publish(Repo::vad, bundle + "/coremldata.bin", "manifest");
    f.publish(Repo::vad, bundle + "/weights/weight.bin", fresh);
    // An interrupted transfer of the older release, and an intermediary that serves the range of
    // the new one although the validator no longer matches.
    const fs::path weights = f.folderOf(Repo::vad) / bundle / "weights/weight.bin";
    testing::writeFile(weights.string() + ".partial", std::string(1000, 'o'));
    testing::writeFile(weights.string() + ".partial.etag", "\"old-release\"");
    f.hub.hub.setIgnoresIfRange(true);

    download(Repo::vad);

    EXPECT_EQ(testing::contentOf(weights), fresh);
    EXPECT_FALSE(fs::exists(weights.string() + ".partial"));
    const auto files = f.fileTargets();
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& t) { return t.find("weight.bin") != std::string::npos; }), 2);
    EXPECT_EQ(f.logged("content digest mismatch").size(), 1u);
}

TEST_F(ModelHubDownloadTest, AFileChangedOnTheHubDuringItsTransferIsListedAgainOnceAndCheckedAgainstThat) {
    const std::string bundle = ModelNames::VAD::sileroVadFile;
    const std::string weights = bundle + "/weights/weight.bin";
    const std::string old(300000, 'o');
    const std::string fresh(400000, 'n');
    const auto listed = [&](int64_t size, const std::string& digest) {
        return ScriptedReply::json(200, R"([{"type":"file","path":")" + weights + R"(","size":)" + std::to_string(size) +
                                            R"(,"oid":"0","lfs":{"oid":")" + digest + R"("}}])");
    };
    const struct {
        const char* hub;
        std::optional<ScriptedReply> relisting;  // absent: the hub's own listing of the new file
        std::string failure;                     // empty: the new file is kept
    } cases[] = {
        {"lists the new file", std::nullopt, ""},
        {"lists yet another content", listed(400000, testing::sha256Hex("something else")),
         "Downloaded artifact for " + weights + " is invalid (content digest mismatch); refusing to cache it."},
        {"lists yet another size", listed(500000, testing::sha256Hex(fresh)),
         "Downloaded artifact for " + weights + " is invalid (size mismatch (expected 500000 bytes, got 400000)); refusing to cache it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hub);
        fs::remove_all(f.models());
        f.reports.clear();
        f.publish(Repo::vad, bundle + "/coremldata.bin", "manifest");
        f.publish(Repo::vad, weights, old);
        const size_t before = f.hub.hub.server().requestCount();
        std::mutex mutex;
        bool cut = false;
        int weightListings = 0;
        f.hub.hub.server().setFallback([&](const daxel::testsupport::RecordedRequest& request) {
            std::lock_guard lock(mutex);
            const bool file = request.target.find("/resolve/") != std::string::npos;
            if (file && request.target.ends_with("/weight.bin") && !cut) {
                // The old version is cut after 100,000 bytes; then the hub publishes the new one.
                cut = true;
                f.publish(Repo::vad, weights, fresh);
                return ScriptedReply::rawBytes("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 300000\r\n"
                                               "ETag: " + daxel::testsupport::FakeModelHub::etagOf(old) +
                                               "\r\nConnection: close\r\n\r\n" + old.substr(0, 100000));
            }
            if (!file && request.target.ends_with("/weights") && ++weightListings == 2 && c.relisting) return *c.relisting;
            return f.hub.hub.answer(request);
        });
        try {
            download(Repo::vad);
            EXPECT_TRUE(c.failure.empty()) << "kept";
            EXPECT_EQ(testing::contentOf(f.folderOf(Repo::vad) / weights), fresh);
            EXPECT_EQ(f.logged("Listed " + weights + " again").size(), 1u);
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.errorDescription(), c.failure);
            EXPECT_FALSE(fs::exists(f.folderOf(Repo::vad) / weights));
        }
        // The cut transfer and the one answered with the new file; the folder listed twice.
        std::vector<std::string> transfers, listings;
        const auto requests = f.hub.hub.server().requests();
        for (size_t i = before; i < requests.size(); ++i) {
            if (requests[i].target.ends_with("/weight.bin")) transfers.push_back(requests[i].target);
            if (requests[i].target.ends_with("/weights")) listings.push_back(requests[i].target);
        }
        EXPECT_EQ(transfers.size(), 2u);
        EXPECT_EQ(listings.size(), 2u);
        // Progress never goes back, and stays within the download's half.
        double highest = 0;
        for (const auto& report : f.progress()) {
            EXPECT_GE(report.fractionCompleted, highest);
            EXPECT_LE(report.fractionCompleted, 0.5);
            highest = std::max(highest, report.fractionCompleted);
        }
        if (c.failure.empty()) {
            EXPECT_EQ(highest, 0.5);
        }
    }
}

TEST_F(ModelHubDownloadTest, APinnedRevisionAdoptsTheMatchingFilesOfAnUnmarkedFolder) {
    const std::map<std::string, std::string> hub{
        {"pyannote_segmentation.mlmodelc/coremldata.bin", "segmentation"},
        {"pyannote_segmentation.mlmodelc/weights/weight.bin", "segmentation weights"},
        {"wespeaker_v2.mlmodelc/coremldata.bin", "embedding"},
        {"wespeaker_v2.mlmodelc/weights/weight.bin", "embedding weights"},
    };
    for (const auto& [path, content] : hub) f.publish(Repo::diarizer, path, content);
    const fs::path folder = f.folderOf(Repo::diarizer);
    testing::writeFile(folder / "pyannote_segmentation.mlmodelc/coremldata.bin", "segmentation");
    testing::writeFile(folder / "pyannote_segmentation.mlmodelc/weights/weight.bin", "segmentation weights");
    testing::writeFile(folder / "wespeaker_v2.mlmodelc/coremldata.bin", "embedding");
    testing::writeFile(folder / "wespeaker_v2.mlmodelc/weights/weight.bin", "older embedding weights");
    testing::writeFile(folder / "retired.json", "{}");

    download(Repo::diarizer);

    auto expected = hub;
    expected[ModelCache::revisionMarkerName] = std::string(diarizerPinnedRevision) + "\n";
    auto files = testing::snapshot(folder);
    std::erase_if(files, [](const auto& entry) { return entry.second == "<dir>"; });
    EXPECT_EQ(files, expected);
    const auto transfers = f.fileTargets();
    EXPECT_EQ(transfers.size(), 2u);
    for (const auto& t : transfers) {
        EXPECT_NE(t.find("/resolve/" + std::string(diarizerPinnedRevision) + "/wespeaker_v2.mlmodelc/"), std::string::npos) << t;
    }
}

TEST_F(ModelHubDownloadTest, ACallWithASessionConfigurationUsesItsOwnSessionOnEveryWayOut) {
    publishV3Set();
    auto options = f.options();
    options.configuration = URLSessionConfiguration::defaultConfiguration();
    f.run([&] { ModelHub::download(Repo::parakeetV3, f.models(), "int8", {}, DownloadConfig::default_, {}, options); });
    EXPECT_TRUE(fs::exists(f.folderOf(Repo::parakeetV3) / "Encoder.mlmodelc/weights/weight.bin"));
    EXPECT_THROW(f.run([&] { ModelHub::download(Repo::parakeetV3, f.models(), "int4", {}, DownloadConfig::default_, {}, options); }),
                 DownloadError);
}

TEST_F(ModelHubDownloadTest, FetchFileAndFetchWithAuth) {
    f.publish(Repo::kokoro, "voices/index.json", "[\"af\"]");
    const std::string address = ModelRegistry::resolveModel(remotePath(Repo::kokoro), "voices/index.json", "main");
    EXPECT_EQ(f.run([&] { return ModelHub::fetchFile(address, "voices/index.json", 4, 1, f.options()); }), "[\"af\"]");
    const auto [body, response] = ModelHub::fetchWithAuth(ModelRegistry::resolveModel(remotePath(Repo::kokoro), "absent.json", "main"));
    EXPECT_EQ(response.statusCode, 404);
    EXPECT_FALSE(body.empty());
    ModelHub::setOfflineMode(true);
    try {
        ModelHub::fetchWithAuth(address);
        ADD_FAILURE();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.as<DownloadError::NetworkDisabled>()->operation, "fetchWithAuth(" + address + ")");
    }
}

}  // namespace
}  // namespace teglo
