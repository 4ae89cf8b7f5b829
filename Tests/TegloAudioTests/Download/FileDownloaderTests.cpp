#include <gtest/gtest.h>

#include <fstream>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>

#include "../Support/HubFixture.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using daxel::testsupport::FakeModelHub;
using daxel::testsupport::ScriptedReply;
using testing::contentOf;

void writeFile(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }

std::string pattern(size_t size, char seed = 'a') {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + static_cast<char>(i % 23));
    return s;
}

struct FileDownloaderTest : ::testing::Test {
    testing::HubFixture fixture;
    daxel::VirtualScheduler scheduler;
    fs::path partial = fixture.folder.path() / "out" / "weights.bin.partial";
    fs::path sidecar = fs::path(partial.string() + ".etag");
    std::mutex progressMutex;
    std::condition_variable progressed;
    std::vector<std::pair<int64_t, int64_t>> progress;

    /// Waits until the transfer has written `bytes` (as its progress reports them).
    bool waitForBytes(int64_t bytes) {
        std::unique_lock lock(progressMutex);
        return progressed.wait_for(lock, std::chrono::seconds(10),
                                   [&] { return !progress.empty() && progress.back().first >= bytes; });
    }

    FileDownloaderTest() { fs::create_directories(partial.parent_path()); }

    URLRequest requestFor(const std::string& file) {
        URLRequest request;
        request.url = ModelRegistry::resolveModel("o/r", file, "main");
        request.timeoutInterval = 1800;
        return request;
    }

    FileDownloader::Options options(int attempts = 4) {
        FileDownloader::Options o;
        o.partialFileURL = partial;
        o.onProgress = [this](int64_t written, int64_t total) {
            std::lock_guard lock(progressMutex);
            progress.emplace_back(written, total);
            progressed.notify_all();
        };
        o.maxAttempts = attempts;
        o.scheduler = &scheduler;
        return o;
    }

    /// Runs a download on another thread, letting back-off sleeps pass on virtual time.
    fs::path download(const std::string& file, int64_t expectedSize, FileDownloader::Options o) {
        auto done = std::async(std::launch::async, [&] { return FileDownloader::download(requestFor(file), file, expectedSize, o); });
        while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            if (scheduler.waitForSleepers(1, std::chrono::milliseconds(20))) scheduler.advance(testing::virtualSeconds(60));
        return done.get();
    }

    std::vector<daxel::testsupport::RecordedRequest> requests() { return fixture.hub.server().requests(); }
};

TEST_F(FileDownloaderTest, AFreshTransferLandsInThePartialFile) {
    const std::string content = pattern(1000);
    fixture.write("weights.bin", content);
    EXPECT_EQ(download("weights.bin", 1000, options()), partial);
    EXPECT_EQ(contentOf(partial), content);
    EXPECT_FALSE(fs::exists(sidecar));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<int64_t, int64_t>{1000, 1000}));
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].headerCount("Range"), 0u);
}

TEST_F(FileDownloaderTest, AResumeAsksForTheRestGuardedByTheValidator) {
    const std::string content = pattern(1000);
    fixture.write("weights.bin", content);
    writeFile(partial, content.substr(0, 600));
    writeFile(sidecar, FakeModelHub::etagOf(content) + "\n");
    download("weights.bin", 1000, options());
    EXPECT_EQ(contentOf(partial), content);
    const auto sent = requests().at(0);
    EXPECT_EQ(sent.header("Range"), "bytes=600-");
    EXPECT_EQ(sent.header("If-Range"), FakeModelHub::etagOf(content));
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.front().first, 600);
    EXPECT_EQ(progress.front().second, 1000);
    EXPECT_EQ(fixture.capture.log->messagesContaining("Resuming weights.bin from byte 600 (attempt 1)").size(), 1u);
}

TEST_F(FileDownloaderTest, AFileChangedOnTheServerComesBackWhole) {
    const std::string old = pattern(1000, 'a');
    const std::string now = pattern(1000, 'A');
    fixture.write("weights.bin", now);
    writeFile(partial, old.substr(0, 600));
    writeFile(sidecar, FakeModelHub::etagOf(old));
    download("weights.bin", 1000, options());
    EXPECT_EQ(contentOf(partial), now);
    EXPECT_EQ(requests().at(0).header("If-Range"), FakeModelHub::etagOf(old));
    // Counted from 0, not from the 600 bytes that were thrown away.
    for (const auto& [written, total] : progress) EXPECT_LE(written, 1000);
    EXPECT_EQ(progress.back(), (std::pair<int64_t, int64_t>{1000, 1000}));
}

TEST_F(FileDownloaderTest, WhatIsOnDiskDecidesTheFirstRequest) {
    const std::string content = pattern(1000);
    fixture.write("weights.bin", content);

    // A partial file without its validator is started again.
    writeFile(partial, content.substr(0, 600));
    download("weights.bin", 1000, options());
    EXPECT_EQ(requests().back().headerCount("Range"), 0u);
    EXPECT_EQ(contentOf(partial), content);

    // A complete partial file with its validator is checked and returned without a request.
    writeFile(sidecar, FakeModelHub::etagOf(content));
    const size_t before = requests().size();
    EXPECT_EQ(download("weights.bin", 1000, options()), partial);
    EXPECT_EQ(requests().size(), before);
    EXPECT_FALSE(fs::exists(sidecar));
}

TEST_F(FileDownloaderTest, OnlyAStrongValidatorIsKeptForResuming) {
    const struct {
        FakeModelHub::Validator validator;
        std::optional<std::string> kept;
    } cases[] = {
        {FakeModelHub::Validator::strong, FakeModelHub::etagOf(pattern(1000))},
        {FakeModelHub::Validator::lastModifiedOnly, "Tue, 14 Nov 2023 22:13:20 GMT"},
        {FakeModelHub::Validator::weak, std::nullopt},
    };
    fixture.write("weights.bin", pattern(1000));
    for (const auto& c : cases) {
        fixture.hub.setValidator(c.validator);
        writeFile(sidecar, "\"stale\"");  // replaced or deleted by the 200 answer
        // The connection is cut half way, so the validator stays for the next attempt.
        auto live = fixture.hub.server().enqueueLive();
        auto done = std::async(std::launch::async, [&] { return download("weights.bin", 1000, options(1)); });
        auto reply = fixture.hub.answer(live->waitForRequest());
        reply.headers.emplace_back("Content-Length", "1000");
        live->writeHead(200, reply.headers, false);
        live->write(pattern(1000).substr(0, 500));
        live->hangUp();
        // The cut is said in words, never as the platform's error number.
        try {
            done.get();
            ADD_FAILURE() << "the cut transfer was accepted";
        } catch (const DownloadError& e) {
            EXPECT_TRUE(e.as<DownloadError::DownloadFailed>()) << e.what();
            EXPECT_EQ(std::string(e.what()).find("URL error"), std::string::npos) << e.what();
        }
        EXPECT_EQ(fs::exists(sidecar) ? std::optional<std::string>(contentOf(sidecar)) : std::nullopt, c.kept);
        fs::remove(partial);
    }
}

TEST_F(FileDownloaderTest, BadArtifactsAreRefusedAndCleared) {
    const std::string html = "<!DOCTYPE html><html>" + std::string(979, ' ') + "</html>";
    const struct {
        ScriptedReply reply;
        std::string reason;
    } cases[] = {
        {ScriptedReply::text(200, html, {{"Content-Type", "application/octet-stream"}}), "response body begins with HTML markup"},
        {ScriptedReply::text(200, pattern(1000), {{"Content-Type", "Text/HTML; charset=utf-8"}}),
         "server returned Content-Type: text/html; charset=utf-8"},
        {ScriptedReply::text(200, "", {}), "empty file"},
        {ScriptedReply::text(200, pattern(999), {}), "size mismatch (expected 1000 bytes, got 999)"},
    };
    for (const auto& c : cases) {
        fixture.hub.server().enqueue(c.reply);
        try {
            download("weights.bin", 1000, options(1));
            ADD_FAILURE() << c.reason;
        } catch (const DownloadError& e) {
            ASSERT_TRUE(e.as<DownloadError::InvalidArtifact>()) << e.what();
            EXPECT_EQ(e.as<DownloadError::InvalidArtifact>()->reason, c.reason);
        }
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_FALSE(fs::exists(sidecar));
    }
}

TEST_F(FileDownloaderTest, ARejectedRangeStartsAgainFromZero) {
    const std::string content = pattern(1000);
    fixture.write("weights.bin", content);
    writeFile(partial, content.substr(0, 600));
    writeFile(sidecar, FakeModelHub::etagOf(content));
    fixture.hub.server().enqueue(ScriptedReply::text(416, "", {{"Content-Range", "bytes */1000"}}));
    download("weights.bin", 1000, options());
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].header("Range"), "bytes=600-");
    EXPECT_EQ(requests()[1].headerCount("Range"), 0u);
    EXPECT_EQ(contentOf(partial), content);
}

TEST_F(FileDownloaderTest, StatusFailures) {
    fixture.hub.server().enqueue(ScriptedReply::json(404, R"({"error":"Entry not found"})"));
    try {
        download("missing.bin", 0, options());
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.errorDescription(), "Failed to download missing.bin: the file is not in the repository");
    }
    EXPECT_EQ(requests().size(), 1u) << "a 404 is not retried";

    HFClient::setOfflineMode(true);
    EXPECT_THROW(download("x.bin", 0, options()), DownloadError);
    EXPECT_EQ(requests().size(), 1u);
}

TEST_F(FileDownloaderTest, ARateLimitWaitsWhatTheServerAsks) {
    fixture.write("weights.bin", pattern(1000));
    fixture.hub.server().enqueue(ScriptedReply::text(503, "busy", {{"Retry-After", "7"}}));
    auto done = std::async(std::launch::async, [&] {
        return FileDownloader::download(requestFor("weights.bin"), "weights.bin", 1000, options());
    });
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    scheduler.advance(testing::virtualSeconds(6.9));
    EXPECT_EQ(fixture.hub.server().requestCount(), 1u);
    scheduler.advance(testing::virtualSeconds(0.1));
    EXPECT_EQ(done.get(), partial);
    EXPECT_EQ(fixture.hub.server().requestCount(), 2u);
    EXPECT_EQ(fixture.capture.log->messagesContaining("Retrying in 7.0s (server Retry-After).").size(), 1u);
}

TEST_F(FileDownloaderTest, AStalledTransferIsCutAndResumed) {
    const std::string content = pattern(2'000'000);
    fixture.write("weights.bin", content);
    auto live = fixture.hub.server().enqueueLive();
    auto o = options();
    auto done = std::async(std::launch::async, [&] { return FileDownloader::download(requestFor("weights.bin"), "weights.bin", 2'000'000, o); });
    auto reply = fixture.hub.answer(live->waitForRequest());
    reply.headers.emplace_back("Content-Length", "2000000");
    live->writeHead(200, reply.headers, false);
    live->write(content.substr(0, 1'000'000));
    // Once the bytes are on disk, the first window passes.
    ASSERT_TRUE(waitForBytes(1'000'000));
    scheduler.advance(testing::virtualSeconds(120));
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    EXPECT_EQ(fixture.capture.log->messagesContaining("Download of weights.bin stalled (<1048576 bytes in 120s); cancelling for retry.").size(), 1u);
    EXPECT_EQ(fixture.capture.log->messagesContaining("Retrying in 1.0s.").size(), 1u);
    scheduler.advance(testing::virtualSeconds(1));
    EXPECT_EQ(done.get(), partial);
    EXPECT_EQ(contentOf(partial), content);
    EXPECT_EQ(fixture.hub.server().waitForRequest(1).header("Range"), "bytes=1000000-");
}

// The digest handed to the content check covers every byte of the finished file, whichever way
// they came: in one transfer of several blocks, partly from the disk on a resume, or anew when
// the server sends the whole changed file. No digest comes without a transfer, or when none was
// started.
TEST_F(FileDownloaderTest, TheDigestCoversTheWholeFileHoweverItArrived) {
    const std::string large = pattern(9'500'000);
    const std::string old = pattern(1000, 'a');
    const std::string now = pattern(1000, 'A');
    struct Case {
        const char* name;
        std::string served;
        std::string onDisk;  // the partial file before the download
        std::string validator;
        bool digested;
    };
    const Case cases[] = {
        {"a fresh transfer of several blocks", large, "", "", true},
        {"a resume", now, now.substr(0, 600), FakeModelHub::etagOf(now), true},
        {"a changed file sent whole", now, old.substr(0, 600), FakeModelHub::etagOf(old), true},
        {"a file already complete on disk", now, now, FakeModelHub::etagOf(now), false},
        {"no digest started", now, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(partial);
        fs::remove(sidecar);
        fixture.write("weights.bin", c.served);
        if (!c.onDisk.empty()) writeFile(partial, c.onDisk);
        if (!c.validator.empty()) writeFile(sidecar, c.validator);
        auto o = options();
        std::vector<int64_t> sizes;
        if (std::string_view(c.name) != "no digest started")
            o.startDigest = [&](int64_t size) {
                sizes.push_back(size);
                return std::make_unique<IncrementalDigest>(IncrementalDigest::Algorithm::sha256);
            };
        std::optional<std::optional<std::string>> checked;
        o.checkContent = [&](const fs::path& file, const std::optional<std::string>& digest) {
            EXPECT_EQ(contentOf(file), c.served);
            checked = digest;
        };
        download("weights.bin", static_cast<int64_t>(c.served.size()), o);
        EXPECT_EQ(contentOf(partial), c.served);
        ASSERT_TRUE(checked.has_value());
        if (c.digested) {
            EXPECT_EQ(*checked, IncrementalDigest::hex(IncrementalDigest::Algorithm::sha256, c.served));
            EXPECT_EQ(sizes, std::vector<int64_t>{static_cast<int64_t>(c.served.size())});
        } else {
            EXPECT_EQ(*checked, std::nullopt);
        }
    }
}

TEST_F(FileDownloaderTest, CancellingEndsTheTransferAndKeepsThePartialFile) {
    const std::string content = pattern(1000);
    fixture.write("weights.bin", content);
    auto live = fixture.hub.server().enqueueLive();
    std::stop_source stop;
    auto o = options();
    o.token = stop.get_token();
    auto done = std::async(std::launch::async, [&] { return FileDownloader::download(requestFor("weights.bin"), "weights.bin", 1000, o); });
    auto reply = fixture.hub.answer(live->waitForRequest());
    reply.headers.emplace_back("Content-Length", "1000");
    live->writeHead(200, reply.headers, false);
    live->write(content.substr(0, 300));
    ASSERT_TRUE(waitForBytes(300));
    stop.request_stop();
    try {
        done.get();
        FAIL();
    } catch (const daxel::CancellationError& e) {
        EXPECT_STREQ(e.what(), "Cancelled.");
    }
    EXPECT_EQ(FileDownloader::fileSize(partial), 300);
    EXPECT_TRUE(fs::exists(sidecar));
    EXPECT_EQ(fixture.hub.server().requestCount(), 1u);
}

TEST_F(FileDownloaderTest, RedirectsToStorageAreFollowedWithoutTheToken) {
    fixture.env.set("HF_TOKEN", "hf_secret");
    testing::TestAudioFolder storageFolder;
    FakeModelHub storage(storageFolder.path());
    fs::create_directories(storageFolder.path() / "o/r");
    std::ofstream(storageFolder.path() / "o/r/weights.bin", std::ios::binary) << pattern(1000);
    fixture.hub.setRedirectFiles(storage.baseURL());
    auto request = requestFor("weights.bin");
    HFClient::authorize(request);
    auto o = options();
    EXPECT_EQ(FileDownloader::download(request, "weights.bin", 1000, o), partial);
    EXPECT_EQ(contentOf(partial), pattern(1000));
    EXPECT_EQ(fixture.hub.server().waitForRequest(0).header("Authorization"), "Bearer hf_secret");
    EXPECT_EQ(storage.server().waitForRequest(0).headerCount("Authorization"), 0u);
    EXPECT_EQ(fixture.capture.log->messagesContaining("Not sending the hub token to 127.0.0.1:" + std::to_string(storage.server().port())).size(), 1u);
}

TEST_F(FileDownloaderTest, FetchDataChecksTheBody) {
    fixture.write("config.json", R"({"a":1})");
    EXPECT_EQ(FileDownloader::fetchData(ModelRegistry::resolveModel("o/r", "config.json", "main"), "o/r/config.json", 4, 1, &scheduler),
              R"({"a":1})");
    fixture.hub.server().enqueue(ScriptedReply::text(200, "<html>x</html>", {{"Content-Type", "text/plain"}}));
    try {
        FileDownloader::fetchData(ModelRegistry::resolveModel("o/r", "config.json", "main"), "o/r/config.json", 1, 1, &scheduler);
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.as<DownloadError::InvalidArtifact>()->reason, "response body begins with HTML markup");
    }
    HFClient::setOfflineMode(true);
    try {
        FileDownloader::fetchData("http://127.0.0.1:1/x", "o/r/x", 1, 1, &scheduler);
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.errorDescription(), "TegloAudio offline mode: fetchFile(o/r/x) blocked");
    }
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

TEST_F(FileDownloaderTest, TheExpectedTotalComesFromTheRangeOrTheLength) {
    const std::string content = pattern(1000);
    struct Case {
        bool resume;
        ScriptedReply reply;
        int64_t total;
    };
    ScriptedReply unknownLength = ScriptedReply::text(200, content);
    unknownLength.framing = ScriptedReply::Framing::untilClose;
    const Case cases[] = {
        {true, ScriptedReply::text(206, content.substr(600), {{"Content-Range", "bytes 600-999/*"}}), 1000},
        {true, ScriptedReply::text(206, content.substr(600), {{"Content-Range", "bytes 600-999/1000"}}), 1000},
        {false, unknownLength, -1},
    };
    for (const auto& c : cases) {
        progress.clear();
        FileDownloader::clearPartialDownload(partial);
        if (c.resume) {
            writeFile(partial, content.substr(0, 600));
            writeFile(sidecar, "\"v1\"");
        }
        fixture.hub.server().enqueue(c.reply);
        download("weights.bin", 1000, options(1));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), (std::pair<int64_t, int64_t>{1000, c.total}));
        EXPECT_EQ(contentOf(partial), content);
    }
}

TEST_F(FileDownloaderTest, BytesAlreadyOnDiskCountInTheFirstWindow) {
    const std::string content = pattern(3 * 1048576);
    fixture.write("weights.bin", content);
    writeFile(partial, content.substr(0, 2 * 1048576));
    writeFile(sidecar, FakeModelHub::etagOf(content));
    auto live = fixture.hub.server().enqueueLive();
    auto o = options(1);
    auto done = std::async(std::launch::async, [&] { return FileDownloader::download(requestFor("weights.bin"), "weights.bin", 3 * 1048576, o); });
    auto reply = fixture.hub.answer(live->waitForRequest());
    reply.headers.emplace_back("Content-Length", std::to_string(reply.body.size()));
    live->writeHead(206, reply.headers, false);
    live->write(reply.body.substr(0, 10));
    ASSERT_TRUE(waitForBytes(2 * 1048576 + 10));
    scheduler.advance(testing::virtualSeconds(120));  // 2 MiB since the start: runs on
    EXPECT_TRUE(fixture.capture.log->messagesContaining("stalled").empty());
    scheduler.advance(testing::virtualSeconds(120));  // 0 bytes in this window: cut
    EXPECT_THROW(done.get(), DownloadError);
    EXPECT_EQ(fixture.capture.log->messagesContaining("Download of weights.bin stalled").size(), 1u);
    EXPECT_EQ(FileDownloader::fileSize(partial), 2 * 1048576 + 10);
}

TEST_F(FileDownloaderTest, NoWatchdogWhenTurnedOff) {
    fixture.write("weights.bin", pattern(1000));
    const DownloadConfig off[] = {{1800, 0, 120, 4}, {1800, 1048576, 0, 4}};
    for (const auto& config : off) {
        auto live = fixture.hub.server().enqueueLive();
        auto o = options(1);
        o.config = config;
        auto done = std::async(std::launch::async, [&] { return FileDownloader::download(requestFor("weights.bin"), "weights.bin", 1000, o); });
        auto reply = fixture.hub.answer(live->waitForRequest());
        reply.headers.emplace_back("Content-Length", "1000");
        live->writeHead(200, reply.headers, false);
        EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
        live->write(reply.body);
        live->finish();
        EXPECT_EQ(done.get(), partial);
        FileDownloader::clearPartialDownload(partial);
    }
}

TEST_F(FileDownloaderTest, TheTokenIsWithheldFromPlainHTTPElsewhere) {
    // The hub named by a plain-http address on another machine, reached through a loopback proxy.
    fixture.env.set("REGISTRY_URL", "http://hub.example");
    fixture.env.set("HF_TOKEN", "hf_secret");
    daxel::testsupport::LoopbackHTTPServer proxy;
    proxy.enqueue(ScriptedReply::text(200, pattern(1000), {{"ETag", "\"p\""}}));
    auto request = requestFor("weights.bin");
    HFClient::authorize(request);
    auto o = options(1);
    URLSessionConfiguration configuration;
    configuration.connectionProxyDictionary = ProxyDictionary{
        {kCFNetworkProxiesHTTPEnable, true}, {kCFNetworkProxiesHTTPProxy, std::string("127.0.0.1")},
        {kCFNetworkProxiesHTTPPort, static_cast<int64_t>(proxy.port())}};
    o.configuration = configuration;
    EXPECT_EQ(FileDownloader::download(request, "weights.bin", 1000, o), partial);
    const auto sent = proxy.waitForRequest(0);
    EXPECT_EQ(sent.target, "http://hub.example/o/r/resolve/main/weights.bin");
    EXPECT_EQ(sent.headerCount("Authorization"), 0u);
    EXPECT_EQ(fixture.capture.log->messagesContaining("Not sending the hub token to hub.example over plain http").size(), 1u);
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

TEST_F(FileDownloaderTest, AServerThatIgnoresTheRangeRefillsFromZero) {
    const std::string content = pattern(1000);
    fixture.write("weights.bin", content);
    fixture.hub.setIgnoresRange(true);
    writeFile(partial, content.substr(0, 600));
    writeFile(sidecar, FakeModelHub::etagOf(content));
    download("weights.bin", 1000, options(1));
    EXPECT_EQ(requests().at(0).header("Range"), "bytes=600-");
    EXPECT_EQ(contentOf(partial), content);
    EXPECT_EQ(progress.back(), (std::pair<int64_t, int64_t>{1000, 1000}));
}

}  // namespace
}  // namespace teglo
