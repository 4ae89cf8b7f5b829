// What a hostile or broken hub can make of a download: bodies larger than announced or listed,
// bodies that never end, answers that trickle, and the messages a person reads when the hub is
// not there at all. Every server here is a loopback fixture; every reply is small or cut early.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <system_error>

#include "../Support/HubFixture.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/Download/HFTreeLister.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using daxel::URLErrorCode;
using daxel::testsupport::ScriptedReply;
using testing::contentOf;

struct HostileHubTest : ::testing::Test {
    testing::HubFixture fixture;
    daxel::VirtualScheduler scheduler;

    std::string address(const std::string& file) { return ModelRegistry::resolveModel("o/r", file, "main"); }
    std::string host() const { return "127.0.0.1"; }

    /// What listing the repository "TegloInference/engine" fails with; empty when it does not.
    static std::string listingFailure() {
        try {
            URLSession session;
            HFTreeLister::listTree("TegloInference/engine", "main", "", [](const std::string&, bool) { return true; },
                                   HFTreeLister::fetch(session));
        } catch (const DownloadError& e) {
            return e.errorDescription();
        }
        return {};
    }

    /// The files of `folder`, by name.
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HostileHubTest, ABodyPastItsBoundFailsBeforeItGrows) {
    const struct {
        const char* what;
        ScriptedReply reply;
        int64_t bound;
        bool fails;
    } cases[] = {
        {"announced larger", ScriptedReply::text(200, std::string(5000, 'a')), 1000, true},
        {"chunked, no length", ScriptedReply::chunkedBody(200, std::vector<std::string>(10, std::string(500, 'b'))), 1000, true},
        {"exactly the bound", ScriptedReply::text(200, std::string(1000, 'c')), 1000, false},
        {"no bound", ScriptedReply::chunkedBody(200, std::vector<std::string>(10, std::string(500, 'd'))), -1, false},
    };
    URLSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture.hub.server().enqueue(c.reply);
        URLRequest request;
        request.url = fixture.hub.server().url("/file");
        request.maximumBodyBytes = c.bound;
        try {
            const auto [body, response] = session.data(request);
            EXPECT_FALSE(c.fails) << body.size() << " bytes accepted";
            EXPECT_EQ(response.statusCode, 200);
        } catch (const daxel::URLError& e) {
            EXPECT_TRUE(c.fails);
            EXPECT_EQ(e.code(), URLErrorCode::dataLengthExceedsMaximum);
        }
    }
}

TEST_F(HostileHubTest, AnOverallDeadlineEndsATrickle) {
    // A byte now and then keeps an idle time-out quiet; the deadline does not wait for it.
    auto live = fixture.hub.server().enqueueLive();
    URLSession session;
    URLRequest request;
    request.url = fixture.hub.server().url("/slow");
    request.deadline = 1;
    auto done = std::async(std::launch::async, [&] { return session.data(request); });
    live->waitForRequest();
    live->writeHead(200, {}, false);
    std::future_status status = std::future_status::timeout;
    for (int i = 0; i < 100 && status != std::future_status::ready; ++i) {
        live->write("x");
        status = done.wait_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(status, std::future_status::ready);
    try {
        done.get();
        ADD_FAILURE() << "the trickle was accepted";
    } catch (const daxel::URLError& e) {
        EXPECT_EQ(e.code(), URLErrorCode::timedOut);
    }
    live->hangUp();
}

TEST_F(HostileHubTest, AModelFileLargerThanListedIsCutClearedAndNotRetried) {
    const fs::path partial = fixture.folder.path() / "weights.bin.partial";
    const struct {
        const char* what;
        ScriptedReply reply;
        const char* said;
    } cases[] = {
        {"announced", ScriptedReply::text(200, std::string(3 << 20, 'a'), {{"ETag", "\"e\""}}), "the server announces 3145728 bytes"},
        {"sent without a length",
         ScriptedReply::chunkedBody(200, std::vector<std::string>(48, std::string(64 * 1024, 'b')), {{"ETag", "\"e\""}}),
         "the server sent more than 1065536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = fixture.hub.server().requestCount();
        fixture.hub.server().enqueue(c.reply);
        FileDownloader::Options options;
        options.partialFileURL = partial;
        options.scheduler = &scheduler;
        URLRequest request;
        request.url = address("weights.bin");
        try {
            FileDownloader::download(request, "weights.bin", 1000000, options);
            ADD_FAILURE() << "accepted";
        } catch (const DownloadError& e) {
            ASSERT_TRUE(e.as<DownloadError::InvalidArtifact>()) << e.what();
            EXPECT_EQ(e.as<DownloadError::InvalidArtifact>()->reason, std::string("larger than the 1000000 bytes listed: ") + c.said);
        }
        EXPECT_EQ(fixture.hub.server().requestCount(), before + 1) << "the same listing would ask for the same file";
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_FALSE(fs::exists(partial.string() + ".etag"));
    }
}

TEST_F(HostileHubTest, ASmallFileFetchIsBoundedAndFailsOnce) {
    fixture.write("config.json", std::string(100000, '{'));
    try {
        FileDownloader::fetchData(address("config.json"), "engine config.json", 4, 1, &scheduler, {}, 1000);
        ADD_FAILURE() << "accepted";
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.errorDescription(), "Failed to download engine config.json (o/r/config.json): the file is larger than expected");
    }
    EXPECT_EQ(fixture.hub.server().requestCount(), 1u);
}

TEST_F(HostileHubTest, AnAssetIsStreamedBesideItsPlaceAndKeptOnlyWhenWholeAndChecked) {
    const fs::path folder = fixture.folder.path() / "assets";
    const fs::path destination = folder / "lexicon.bin";
    fs::create_directories(folder);
    std::ofstream(destination) << "old";
    URLSession session;
    AppLogger logger("Assets");
    const auto fetch = [&](int64_t bound, const AssetDownloader::Check& check) {
        AssetDownloader::fetchToFile(address("lexicon.bin"), "the lexicon", destination, session, logger, {}, bound, check);
    };

    // Too large, or failing its check: the old file stays and nothing else is left.
    fixture.write("lexicon.bin", std::string(50000, 'n'));
    EXPECT_THROW(fetch(1000, {}), DownloadError);
    EXPECT_THROW(fetch(100000, [](const fs::path&) { throw std::runtime_error("not a lexicon"); }), std::runtime_error);
    EXPECT_EQ(contentOf(destination), "old");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"lexicon.bin"});

    // Whole and checked: it replaces the old one.
    fs::path checked;
    fetch(100000, [&](const fs::path& file) {
        checked = file;
        EXPECT_EQ(fs::file_size(file), 50000u);
    });
    EXPECT_EQ(checked.parent_path(), folder) << "written beside its place, so the move is a rename";
    EXPECT_EQ(contentOf(destination), std::string(50000, 'n'));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"lexicon.bin"});
}

TEST_F(HostileHubTest, FailuresReadInWordsAndKeepTheirCodesForTheLog) {
    const auto reason = [](auto error) { return downloadFailureReason(std::make_exception_ptr(error)); };
    const struct {
        std::string got;
        std::string expected;
    } cases[] = {
        {reason(daxel::URLError(URLErrorCode::cannotConnectToHost, "Couldn't connect to server")),
         "no network connection to 127.0.0.1 (it refused the connection)"},
        {reason(daxel::URLError(URLErrorCode::cannotFindHost)), "no network connection to 127.0.0.1 (its name could not be looked up)"},
        {reason(daxel::URLError(URLErrorCode::notConnectedToInternet)), "no network connection to 127.0.0.1 (this computer is offline)"},
        {reason(daxel::URLError(URLErrorCode::timedOut)), "the connection to 127.0.0.1 timed out"},
        {reason(daxel::URLError(URLErrorCode::serverCertificateUntrusted)), "the certificate of 127.0.0.1 is not trusted"},
        {reason(daxel::URLError(URLErrorCode::unknown, "weird")), "the transfer from 127.0.0.1 failed"},
        {reason(PlatformError(PlatformError::httpDomain, 404)), "the file is not in the repository"},
        {reason(PlatformError(PlatformError::httpDomain, 401)),
         "access denied (the repository is private or gated; set HF_TOKEN to a token that may read it)"},
        {reason(PlatformError(PlatformError::httpDomain, 502)), "127.0.0.1 failed to serve the file (HTTP 502)"},
        {reason(std::system_error(ENOSPC, std::generic_category(), "cannot write /x")), "disk full"},
        {reason(std::system_error(EACCES, std::generic_category(), "cannot open /x")), "permission denied"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);

    // A hub that is not there at all: the message names the file and the reason; the transport's
    // code is only in the log.
    fixture.env.set("REGISTRY_URL", "http://127.0.0.1:1");
    try {
        FileDownloader::fetchData(ModelRegistry::resolveModel("TegloInference/engine", "voice.bin", "main"), "engine voice", 1, 1,
                                  &scheduler);
        ADD_FAILURE() << "no failure";
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.errorDescription(),
                  "Failed to download engine voice (TegloInference/engine/voice.bin): no network connection to 127.0.0.1 (it "
                  "refused the connection)");
        EXPECT_TRUE(RetryPolicy::isRetryable(std::current_exception())) << "named, it is as transient as before";
    }
    EXPECT_EQ(listingFailure(), "Failed to download the file list of TegloInference/engine: no network connection to "
                                "127.0.0.1 (it refused the connection)");
    // The log says it in words too, with the network library's own account beside it.
    EXPECT_EQ(fixture.capture.log->messagesContaining("transfer failed: no network connection to 127.0.0.1 (it refused the "
                                                      "connection) [")
                  .size(),
              2u);
    EXPECT_TRUE(fixture.capture.log->messagesContaining("URL error").empty());
}

/// A server that sends the head and 16 bytes of a 1400-byte file, then nothing: the fetch ends
/// by its one deadline, however many attempts it was allowed, and says so in words.
TEST_F(HostileHubTest, AStalledFetchEndsByItsDeadlineWhateverItsAttempts) {
    const double deadline = 1.5;
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "to a file" : "into memory");
        const size_t before = fixture.hub.server().requestCount();
        auto live = fixture.hub.server().enqueueLive();
        ModelHub::CallOptions options;
        options.scheduler = &scheduler;
        options.deadline = deadline;
        const fs::path file = fixture.folder.path() / "stalled.json";
        const auto started = std::chrono::steady_clock::now();
        auto done = std::async(std::launch::async, [&] {
            if (toFile)
                ModelHub::fetchFile(address("config.json"), "engine config.json", file, 4, 0.01, options, 4096);
            else
                (void)ModelHub::fetchFile(address("config.json"), "engine config.json", 4, 0.01, options, 4096);
        });
        live->waitForRequest();
        live->writeHead(200, {{"Content-Length", "1400"}}, false);
        live->write(std::string(16, '{'));
        // A liveness bound far above the deadline, not a measurement.
        ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        try {
            done.get();
            ADD_FAILURE() << "the stalled file was accepted";
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.errorDescription(), "Failed to download engine config.json (o/r/config.json): the connection to 127.0.0.1 timed out");
        }
        EXPECT_GE(took, deadline * 0.9);
        EXPECT_EQ(fixture.hub.server().requestCount(), before + 1) << "no attempt starts once the deadline has passed";
        EXPECT_EQ(scheduler.sleeperCount(), 0u);
        EXPECT_FALSE(fs::exists(file));
        live->hangUp();
    }
}

/// Attempts that fail at once are tried again only while the deadline leaves time for the
/// back-off: the wait is never begun past it.
TEST_F(HostileHubTest, NoBackOffWaitsPastTheFetchsDeadline) {
    for (int i = 0; i < 4; ++i) fixture.hub.server().enqueue(ScriptedReply::text(503, "busy"));
    ModelHub::CallOptions options;
    daxel::VirtualScheduler clock;
    options.scheduler = &clock;
    options.deadline = 30;
    // Back-offs of 20 s, then 40 s: the first fits in the 30 s, the second would not.
    auto done = std::async(std::launch::async, [&] { return ModelHub::fetchFile(address("config.json"), "engine config.json", 4, 20, options); });
    ASSERT_TRUE(clock.waitForSleepers(1));
    clock.advance(testing::virtualSeconds(20));
    EXPECT_THROW(done.get(), DownloadError);
    EXPECT_EQ(fixture.hub.server().requestCount(), 2u);
    EXPECT_EQ(fixture.capture.log->messagesContaining("Not retrying: the download's time is up.").size(), 1u);
}

/// A stop ends a fetch as the cancellation it is, said in words, and is not retried.
TEST_F(HostileHubTest, AStoppedFetchIsACancellationInWords) {
    auto live = fixture.hub.server().enqueueLive();
    std::stop_source stop;
    ModelHub::CallOptions options;
    options.scheduler = &scheduler;
    options.token = stop.get_token();
    auto done = std::async(std::launch::async, [&] { return ModelHub::fetchFile(address("config.json"), "engine config.json", 4, 1, options); });
    live->waitForRequest();
    live->writeHead(200, {{"Content-Length", "1400"}}, false);
    live->write(std::string(16, '{'));
    stop.request_stop();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    try {
        done.get();
        ADD_FAILURE() << "no failure";
    } catch (const daxel::CancellationError& e) {
        EXPECT_STREQ(e.what(), "Cancelled.");
    }
    EXPECT_TRUE(RetryPolicy::isCancellation(std::make_exception_ptr(daxel::CancellationError())));
    EXPECT_EQ(fixture.hub.server().requestCount(), 1u);
    live->hangUp();
}

/// An empty hub address is no hub at all: nothing is sent, and what would be fetched says so.
TEST_F(HostileHubTest, WithoutAHubNothingIsSentAndTheFailureSaysSo) {
    fixture.env.set("REGISTRY_URL", "");
    EXPECT_FALSE(ModelRegistry::hubConfigured());
    EXPECT_EQ(listingFailure(), "Failed to download the file list of TegloInference/engine: no model hub configured");
    try {
        (void)ModelRegistry::resolveModel("TegloInference/engine", "voice.bin", "main");
        ADD_FAILURE() << "no failure";
    } catch (const ModelRegistry::Error& e) {
        EXPECT_STREQ(e.what(), "no model hub configured");
    }
    EXPECT_EQ(downloadFailureReason(std::make_exception_ptr(daxel::URLError(URLErrorCode::cannotConnectToHost))),
              "no model hub configured");
    EXPECT_EQ(fixture.hub.server().requestCount(), 0u);
    fixture.env.set("REGISTRY_URL", " \t");
    EXPECT_FALSE(ModelRegistry::hubConfigured()) << "blank is empty";
}

}  // namespace
}  // namespace teglo
