#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../Support/HubFixture.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/HFTreeLister.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"

namespace teglo {
namespace {

using daxel::testsupport::HeaderList;
using daxel::testsupport::ScriptedReply;

std::vector<std::string> paths(const std::vector<RemoteFile>& files) {
    std::vector<std::string> out;
    for (const auto& file : files) out.push_back(file.path);
    return out;
}

std::vector<std::string> targets(daxel::testsupport::LoopbackHTTPServer& server) {
    std::vector<std::string> out;
    for (const auto& request : server.requests()) out.push_back(request.target);
    return out;
}

const auto everything = [](const std::string&, bool) { return true; };

struct HFTreeListerTest : ::testing::Test {
    testing::HubFixture fixture;
    URLSession session;
    std::vector<RemoteFile> list(const std::string& folder = "", HFTreeLister::Include include = everything) {
        return HFTreeLister::listTree("o/r", "main", folder, include, HFTreeLister::fetch(session));
    }
};

TEST_F(HFTreeListerTest, WalksFoldersDepthFirstAndSkipsDeclinedOnes) {
    fixture.write("a.txt", "x");
    fixture.write("d/y.bin", "yy");
    fixture.write("skip/s.txt", "s");
    fixture.write("z.txt", "zzz");
    const auto files = list("", [](const std::string& path, bool folder) { return !(folder && path == "skip"); });
    EXPECT_EQ(paths(files), (std::vector<std::string>{"a.txt", "d/y.bin", "z.txt"}));
    EXPECT_EQ(targets(fixture.hub.server()), (std::vector<std::string>{"/api/models/o/r/tree/main", "/api/models/o/r/tree/main/d"}));
    EXPECT_EQ(files[1].size, 2);
    ASSERT_TRUE(files[1].contentID);
    EXPECT_TRUE(std::holds_alternative<RemoteFile::LFSSHA256>(*files[1].contentID));
    EXPECT_TRUE(std::holds_alternative<RemoteFile::GitBlobSHA1>(*files[0].contentID));

    EXPECT_EQ(paths(list("d")), (std::vector<std::string>{"d/y.bin"}));
    EXPECT_EQ(fixture.hub.server().requests().back().target, "/api/models/o/r/tree/main/d");
}

TEST_F(HFTreeListerTest, FollowsPagesAndStopsOnARepeatingCursor) {
    for (int i = 0; i < 5; ++i) fixture.write("f" + std::to_string(i), "x");
    fixture.hub.setPageSize(2);
    EXPECT_EQ(list().size(), 5u);
    EXPECT_EQ(fixture.hub.server().requestCount(), 3u);

    fixture.hub.setRepeatingCursor(true);
    EXPECT_EQ(paths(list()), (std::vector<std::string>{"f0", "f1"}));
    const auto warnings = fixture.capture.log->messagesContaining("Pagination cursor for repo root repeats ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("; stopping after 1 page(s)."), std::string::npos);
}

TEST_F(HFTreeListerTest, ReadsIdentifiersAndSizesStrictly) {
    fixture.hub.server().enqueue(ScriptedReply::json(200, R"([
        {"type":"file","path":"lfsnull","lfs":null,"oid":"g1","size":0},
        {"type":"file","path":"lfsnooid","lfs":{"size":3},"oid":"g2","size":"3"},
        {"type":"file","path":"git","oid":"g3","size":1.5},
        {"type":"file","path":"lfs","lfs":{"oid":"s4"},"oid":"g4","size":7},
        {"type":"file","path":"nosize"},
        {"type":"link","path":"other"},
        {"path":"notype"},
        {"type":"file","path":7}
    ])"));
    const auto files = list();
    const std::vector<RemoteFile> expected = {
        {"lfsnull", 0, std::nullopt},
        {"lfsnooid", -1, std::nullopt},
        {"git", -1, RemoteFile::GitBlobSHA1{"g3"}},
        {"lfs", 7, RemoteFile::LFSSHA256{"s4"}},
        {"nosize", -1, std::nullopt},
    };
    EXPECT_EQ(files, expected);
}

TEST_F(HFTreeListerTest, FailuresOfAPage) {
    const struct {
        ScriptedReply reply;
        std::string description;
    } cases[] = {
        {ScriptedReply::json(404, R"({"error":"Entry not found"})"), "Received an invalid response from Hugging Face."},
        {ScriptedReply::text(404, "<!DOCTYPE html><html>gone</html>"),
         "HuggingFace returned HTML instead of JSON for  (rate limit or server issue): <!DOCTYPE html><html>gone</html>"},
        {ScriptedReply::text(503, "busy", {{"Retry-After", "7"}}),
         "Hugging Face rate limit encountered: Rate limited while listing files (HTTP 503)"},
        {ScriptedReply::json(200, R"([{"type":"file","path":"a"}, 3])"), "Received an invalid response from Hugging Face."},
    };
    for (const auto& c : cases) {
        fixture.hub.server().enqueue(c.reply);
        try {
            list();
            ADD_FAILURE() << c.description;
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.errorDescription(), c.description);
        }
    }
    fixture.hub.server().enqueue(ScriptedReply::json(200, "[]", {{"Link", "<" + fixture.hub.server().url("/api/models/o/r/tree/main?cursor=1") + ">; rel=\"next\""}}));
    fixture.hub.server().enqueue(ScriptedReply::text(429, "slow down"));
    try {
        list("sub");
        ADD_FAILURE();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.as<DownloadError::RateLimited>()->message, "Rate limited while listing files in sub (HTTP 429)");
    }
}

TEST_F(HFTreeListerTest, OfflineModeSendsNothing) {
    HFClient::setOfflineMode(true);
    try {
        list();
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.as<DownloadError::NetworkDisabled>()->operation, "listTree(/api/models/o/r/tree/main)");
    }
    EXPECT_EQ(fixture.hub.server().requestCount(), 0u);
}

TEST_F(HFTreeListerTest, DescendsOnlyIntoFoldersBelowTheOneListed) {
    // A folder entry naming the folder itself, or one beside it, would be listed without end.
    fixture.hub.server().enqueue(ScriptedReply::json(200, R"([
        {"type":"directory","path":"d"},
        {"type":"directory","path":"e"},
        {"type":"directory","path":"d/inner"},
        {"type":"file","path":"d/f"}
    ])"));
    fixture.hub.server().enqueue(ScriptedReply::json(200, R"([{"type":"file","path":"d/inner/g"}])"));
    EXPECT_EQ(paths(list("d")), (std::vector<std::string>{"d/inner/g", "d/f"}));
    EXPECT_EQ(fixture.hub.server().requestCount(), 2u);
}

/// The folder and page a listing request of "o/r" at main asks for:
/// "/api/models/o/r/tree/main/a/b?cursor=3" is {"a/b", 3}.
std::pair<std::string, int> listedFolder(const std::string& target) {
    std::string rest = target.substr(std::string("/api/models/o/r/tree/main").size());
    int cursor = 0;
    if (const auto mark = rest.find("?cursor="); mark != std::string::npos) {
        cursor = std::stoi(rest.substr(mark + 8));
        rest.resize(mark);
    }
    if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return {rest, cursor};
}

std::string joined(const std::string& folder, const std::string& name) { return folder.empty() ? name : folder + "/" + name; }

TEST_F(HFTreeListerTest, AHubWithoutEndStopsAtTheBoundsWithTheFolderNamed) {
    // Each hub ends somewhere, so that a walk without bounds would finish too (with a list).
    const auto folders = [](std::initializer_list<std::string> names, const std::string& folder) {
        std::string body = "[";
        for (const std::string& name : names)
            body += (body.size() > 1 ? "," : "") + std::string(R"({"type":"directory","path":")") + joined(folder, name) + "\"}";
        return ScriptedReply::json(200, body + R"(,{"type":"file","path":")" + joined(folder, "w.bin") + R"(","size":1}])");
    };
    const auto depth = [](const std::string& folder) { return folder.empty() ? 0 : std::count(folder.begin(), folder.end(), '/') + 1; };
    std::string deepest;
    for (int i = 0; i <= 32; ++i) deepest = joined(deepest, "d");
    const struct {
        const char* hub;
        std::function<ScriptedReply(const std::string& folder, int cursor)> answer;
        size_t requests;
        std::string path;  // empty: any folder of the repository
        std::string reason;
    } cases[] = {
        {"a chain of folders 40 deep",
         [&](const std::string& folder, int) { return depth(folder) < 40 ? folders({"d"}, folder) : ScriptedReply::json(200, "[]"); },
         33, "o/r/" + deepest, "the hub's listing nests folders more than 32 deep"},
        {"pages that never come back on themselves",
         [&](const std::string&, int cursor) {
             HeaderList link;
             if (cursor < 2500) link.emplace_back("Link", "<" + fixture.hub.server().url("/api/models/o/r/tree/main?cursor=" +
                                                                                         std::to_string(cursor + 1)) + ">; rel=\"next\"");
             return ScriptedReply::json(200, R"([{"type":"file","path":"f)" + std::to_string(cursor) + R"("}])", link);
         },
         2000, "o/r", "the hub's listing needs more than 2000 requests"},
        {"two folders in every folder, 12 deep",
         [&](const std::string& folder, int) { return depth(folder) < 12 ? folders({"a", "b"}, folder) : ScriptedReply::json(200, "[]"); },
         2000, "", "the hub's listing needs more than 2000 requests"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hub);
        const size_t before = fixture.hub.server().requestCount();
        fixture.hub.server().setFallback([&](const daxel::testsupport::RecordedRequest& request) {
            const auto [folder, cursor] = listedFolder(request.target);
            return c.answer(folder, cursor);
        });
        try {
            list();
            ADD_FAILURE() << "listed without end";
        } catch (const DownloadError& e) {
            const auto* failed = e.as<DownloadError::DownloadFailed>();
            ASSERT_TRUE(failed) << e.what();
            if (c.path.empty()) {
                EXPECT_EQ(failed->path.rfind("o/r/", 0), 0u) << failed->path;
            } else {
                EXPECT_EQ(failed->path, c.path);
            }
            EXPECT_EQ(e.errorDescription(), "Failed to download " + failed->path + ": " + c.reason);
            EXPECT_FALSE(RetryPolicy::isRetryable(std::make_exception_ptr(e)));
        }
        EXPECT_EQ(fixture.hub.server().requestCount() - before, c.requests);
    }
}

TEST_F(HFTreeListerTest, AFolderAtTheDepthBoundIsStillListed) {
    std::string deepest;
    for (int i = 0; i < 32; ++i) deepest = joined(deepest, "d");
    fixture.write(deepest + "/leaf.bin", "x");
    fixture.write("top.json", "{}");
    EXPECT_EQ(paths(list()), (std::vector<std::string>{deepest + "/leaf.bin", "top.json"}));
    EXPECT_EQ(fixture.hub.server().requestCount(), 33u);
}

TEST_F(HFTreeListerTest, TheTokenGoesOnlyToTheHubsHost) {
    fixture.env.set("HF_TOKEN", "hf_secret");
    daxel::testsupport::LoopbackHTTPServer elsewhere;
    elsewhere.enqueue(ScriptedReply::json(200, R"([{"type":"file","path":"b"}])"));
    fixture.hub.server().enqueue(ScriptedReply::json(200, R"([{"type":"file","path":"a"}])",
                                                      {{"Link", "<" + elsewhere.url("/page2") + ">; rel=\"next\""}}));
    EXPECT_EQ(paths(list()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(fixture.hub.server().waitForRequest(0).header("Authorization"), "Bearer hf_secret");
    EXPECT_EQ(elsewhere.waitForRequest(0).headerCount("Authorization"), 0u);
    EXPECT_EQ(fixture.capture.log->messagesContaining("Not sending the hub token to 127.0.0.1").size(), 1u);

    fixture.env.set("HF_TOKEN", nullptr);
    fixture.hub.server().enqueue(ScriptedReply::json(200, "[]"));
    list();
    EXPECT_EQ(fixture.hub.server().requests().back().headerCount("Authorization"), 0u);
}

}  // namespace
}  // namespace teglo
