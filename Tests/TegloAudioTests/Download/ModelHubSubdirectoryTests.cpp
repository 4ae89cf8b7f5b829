#include <gtest/gtest.h>

#include <thread>

#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "../Support/ModelHubFixture.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using daxel::testsupport::ScriptedReply;

class SubdirectoryDownloadTest : public ::testing::Test {
protected:
    fs::path to() const { return f.local.path() / "mirror"; }
    void download(Repo repo, const std::string& sub, int maxConcurrent = 4, std::function<bool(const std::string&)> skip = {}) {
        DownloadConfig config = DownloadConfig::default_;
        config.maxConcurrentFiles = maxConcurrent;
        f.run([&] { ModelHub::download(repo, sub, to(), config, f.recorder(), skip, f.options()); });
    }
    /// A listing reply of the given files with their real sizes and identifiers.
    static ScriptedReply listingOf(const std::vector<std::pair<std::string, std::string>>& files) {
        std::string body = "[";
        for (const auto& [path, content] : files) {
            if (body.size() > 1) body += ",";
            body += R"({"type":"file","path":")" + path + R"(","size":)" + std::to_string(content.size()) + R"(,"oid":")" +
                    testing::gitBlobID(content) + "\"}";
        }
        return ScriptedReply::json(200, body + "]");
    }

    testing::ModelHubFixture f;
};

TEST_F(SubdirectoryDownloadTest, TwelveFilesArriveWithProgressAndEveryFifthLogged) {
    for (int i = 0; i < 12; ++i) f.publish(Repo::nemotronMultilingual, "langs/en/f" + std::to_string(10 + i) + ".json", std::string(50, 'a' + i));
    f.publish(Repo::nemotronMultilingual, "langs/de/other.json", "{}");
    download(Repo::nemotronMultilingual, "langs/en");

    const auto files = testing::snapshot(to());
    EXPECT_EQ(files.at("langs/en/f15.json"), std::string(50, 'f'));
    EXPECT_FALSE(files.count("langs/de"));
    EXPECT_FALSE(files.count("langs/en/" + std::string(ModelCache::revisionMarkerName)));
    EXPECT_EQ(f.logged("Found 12 files in langs/en").size(), 1u);
    for (const char* line : {"Downloaded 5/12 langs/en files", "Downloaded 10/12 langs/en files", "Downloaded 12/12 langs/en files"})
        EXPECT_EQ(f.logged(line).size(), 1u) << line;
    EXPECT_EQ(f.logged("Downloaded langs/en from nemotron-multilingual").size(), 1u);
    EXPECT_TRUE(f.logged("Downloaded 11/12").empty());

    const auto reports = f.progress();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<DownloadPhase::Listing>(reports[0].phase.value));
    const auto* first = std::get_if<DownloadPhase::Downloading>(&reports[1].phase.value);
    ASSERT_TRUE(first);
    EXPECT_EQ((std::tuple{reports[1].fractionCompleted, first->completedFiles, first->totalFiles}), (std::tuple{0.0, 0, 12}));
    EXPECT_EQ(reports.back().fractionCompleted, 1.0);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].fractionCompleted, reports[i - 1].fractionCompleted);
}

TEST_F(SubdirectoryDownloadTest, AnEmptyOrSkippedFolderIsPreparedAndReportsDone) {
    f.publish(Repo::diarizer, "extras/skipped/a.json", "{}");
    download(Repo::diarizer, "extras", 4, [](const std::string& path) { return path == "extras/skipped"; });
    const auto reports = f.progress();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].fractionCompleted, 1.0);
    EXPECT_EQ(f.logged("Found 0 files in extras").size(), 1u);
    EXPECT_EQ(testing::contentOf(to() / "extras" / ModelCache::revisionMarkerName), std::string(diarizerPinnedRevision) + "\n");
    for (const auto& t : f.targets()) EXPECT_EQ(t.find("skipped"), std::string::npos) << t;
}

TEST_F(SubdirectoryDownloadTest, APinnedRevisionAdoptsMatchingCopiesAndFetchesTheRest) {
    f.publish(Repo::diarizer, "extras/a.json", "{\"a\":1}");
    f.publish(Repo::diarizer, "extras/b.json", "{\"b\":2}");
    testing::writeFile(to() / "extras/a.json", "{\"a\":1}");
    testing::writeFile(to() / "extras/b.json", "{\"b\":0}");
    testing::writeFile(to() / "extras/old.json", "{}");
    download(Repo::diarizer, "extras");
    auto files = testing::snapshot(to() / "extras");
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"a.json", "{\"a\":1}"},
                                                         {"b.json", "{\"b\":2}"},
                                                         {ModelCache::revisionMarkerName, std::string(diarizerPinnedRevision) + "\n"}}));
    EXPECT_EQ(f.fileTargets(), (std::vector<std::string>{"/TegloInference/speaker-diarization-coreml/resolve/" +
                                                         std::string(diarizerPinnedRevision) + "/extras/b.json"}));
}

TEST_F(SubdirectoryDownloadTest, AtMostTheWindowTransfersAtOnceStartedInListOrder) {
    const std::vector<std::pair<std::string, std::string>> files{{"v/a.json", "aaaa"}, {"v/b.json", "bbbb"}, {"v/c.json", "cccc"}};
    struct Row {
        int maxConcurrent;
        size_t window;
    };
    for (const Row& row : {Row{2, 2}, Row{0, 1}, Row{-3, 1}, Row{10, 3}}) {
        SCOPED_TRACE(row.maxConcurrent);
        fs::remove_all(to());
        auto& server = f.hub.hub.server();
        const size_t base = server.requestCount();
        server.enqueue(listingOf(files));
        std::vector<std::shared_ptr<daxel::testsupport::LiveReply>> live;
        for (size_t i = 0; i < files.size(); ++i) live.push_back(server.enqueueLive());
        std::thread call([&] { download(Repo::kokoro, "v", row.maxConcurrent); });
        server.waitForRequest(base + row.window);  // the listing and the first window of files
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(server.requestCount(), base + 1 + row.window);
        std::set<std::string> started, firstFiles;
        for (size_t i = 0; i < row.window; ++i) {
            started.insert(server.requests()[base + 1 + i].target);
            firstFiles.insert("/TegloInference/kokoro-82m-coreml/resolve/main/" + files[i].first);
        }
        EXPECT_EQ(started, firstFiles);
        for (const auto& reply : live) {
            const std::string target = reply->waitForRequest().target;
            const auto file = std::find_if(files.begin(), files.end(), [&](const auto& e) { return target.ends_with(e.first); });
            reply->writeHead(200, {{"Content-Type", "application/octet-stream"}, {"Content-Length", "4"}}, false);
            reply->write(file->second);
            reply->finish();
        }
        call.join();
        for (const auto& [path, content] : files) EXPECT_EQ(testing::contentOf(to() / path), content);
    }
}

TEST_F(SubdirectoryDownloadTest, TheFirstFailureEndsTheCallAndCompletedFilesStay) {
    auto& server = f.hub.hub.server();
    server.enqueue(listingOf({{"v/a.json", "aaaa"}, {"v/b.json", "bbbb"}}));
    server.setFallback([](const daxel::testsupport::RecordedRequest& r) {
        if (r.target.find("a.json") != std::string::npos)
            return ScriptedReply::text(200, "aaaa", {{"Content-Type", "application/octet-stream"}});
        return ScriptedReply::json(404, R"({"error":"gone"})");
    });
    try {
        download(Repo::kokoro, "v", 1);
        ADD_FAILURE();
    } catch (const DownloadError& e) {
        ASSERT_TRUE(e.as<DownloadError::DownloadFailed>());
        EXPECT_EQ(e.as<DownloadError::DownloadFailed>()->path, remotePath(Repo::kokoro) + "/v/b.json");
        EXPECT_EQ(e.errorDescription(), "Failed to download " + remotePath(Repo::kokoro) + "/v/b.json: the file is not in the repository");
    }
    EXPECT_EQ(testing::contentOf(to() / "v/a.json"), "aaaa");
    EXPECT_FALSE(fs::exists(to() / "v/b.json"));
}

TEST_F(SubdirectoryDownloadTest, EmptyAndPresentFilesNeedNoRequest) {
    f.publish(Repo::kokoro, "v/empty.json", "");
    f.publish(Repo::kokoro, "v/present.json", "new");
    f.publish(Repo::kokoro, "v/with space.json", "spaced");
    testing::writeFile(to() / "v/present.json", "already here");
    download(Repo::kokoro, "v", 1);
    EXPECT_EQ(fs::file_size(to() / "v/empty.json"), 0u);
    EXPECT_EQ(testing::contentOf(to() / "v/present.json"), "already here");
    EXPECT_EQ(testing::contentOf(to() / "v/with space.json"), "spaced");
    EXPECT_EQ(f.fileTargets(), (std::vector<std::string>{"/TegloInference/kokoro-82m-coreml/resolve/main/v/with%20space.json"}));
    EXPECT_EQ(f.logged("Downloaded 3/3 v files").size(), 1u);
}

TEST_F(SubdirectoryDownloadTest, OfflineListedEscapesAndUncreatableEmptyFilesFail) {
    ModelHub::setOfflineMode(true);
    try {
        download(Repo::lseendAmi, "optimized/ami");
        ADD_FAILURE();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.as<DownloadError::NetworkDisabled>()->operation, "download(ls-eend/ami/optimized/ami)");
    }
    EXPECT_TRUE(f.progress().empty());
    ModelHub::setOfflineMode(false);

    testing::writeFile(f.local.path() / "escape.txt", "outside");
    const auto before = testing::snapshot(f.local.path());
    for (const char* path : {"v/../../escape.txt", "/escape.txt", "v//x.json"}) {
        f.hub.hub.server().enqueue(listingOf({{path, "evil"}}));
        try {
            download(Repo::kokoro, "v");
            ADD_FAILURE() << path;
        } catch (const DownloadError& e) {
            EXPECT_TRUE(e.as<DownloadError::InvalidResponse>()) << path;
        }
        EXPECT_EQ(testing::snapshot(f.local.path()), before) << path;
    }

    // An empty file that cannot be made is a failure, not a success.
    const std::string tooLong = "v/" + std::string(300, 'n') + ".json";
    f.hub.hub.server().enqueue(listingOf({{tooLong, ""}}));
    try {
        download(Repo::kokoro, "v");
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.domain(), PlatformError::cocoaDomain);
        EXPECT_EQ(e.userInfo().filePath, (to() / tooLong).string());
    }
}

}  // namespace
}  // namespace teglo
