// The built program, run the way an MCP client runs it: its command line and exit statuses,
// and whole stdin/stdout transcripts compared byte for byte with the golden files.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelMCP/MCPDates.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "Fixtures/mcp/FixtureDatabase.hpp"
#include "ServerProcess.hpp"
#include "Support/SanitizedBuild.hpp"

namespace daxel::testing {
namespace {

std::string golden(const std::string& name) { return readFile(std::filesystem::path(DAXEL_MCP_GOLDEN_DIR) / name); }

std::string replacingAll(std::string text, const std::string& marker, const std::string& value) {
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
    return text;
}

struct ProgramFixture : ::testing::Test {
    TempFolder folder;
    std::map<std::string, std::string> environment{{"HOME", folder.path().string()},
                                                   {"CORVANELLE_DAXEL_DATA_DIR", (folder / "data").string()},
                                                   {"ASAN_OPTIONS", "detect_leaks=1"}};
    std::string defaultDatabase() const { return (folder / "data" / "daxel.sqlite").string(); }

    struct Run {
        int status;
        std::string out, err;
    };
    Run run(const std::vector<std::string>& arguments, const std::string& input = {}) {
        ServerProcess process(arguments, environment);
        process.write(input);
        int status = process.finish();
        return {status, process.output(), process.errors()};
    }
    std::string help() const {
        return "usage: daxel-mcp [--db PATH]\n\nServes the corvan-daxel memory over the Model Context Protocol "
               "(stdio).\nThe database is opened read-only; no tool can modify it.\n\noptions:\n  --db PATH    "
               "database file (default: " +
               defaultDatabase() +
               ",\n               or $CORVANELLE_DAXEL_DATA_DIR/daxel.sqlite)\n  --version    print the version and "
               "exit\n  --help       show this help\n";
    }
};

TEST_F(ProgramFixture, CommandLineTextsAndExitStatuses) {
    for (const char* flag : {"--help", "-h"}) {
        auto r = run({flag});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, help());
    }
    auto version = run({"--version", "--nonsense"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "corvanelle-daxel 0.1.0 (MCP 2025-06-18)\n");

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } refused[] = {
        {{"--db"}, "--db needs a path"},
        {{"--db", ""}, "--db needs a path"},
        {{"--nonsense", "--version"}, "unknown argument --nonsense"},
        {{"serve"}, "unknown argument serve"},
    };
    for (const auto& c : refused) {
        auto r = run(c.arguments);
        EXPECT_EQ(r.status, 64) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "daxel-mcp: " + c.message + "\n\n" + help());
    }
}

TEST_F(ProgramFixture, TheDatabaseFollowsTheDataFolderTheHomeFolderAndTheLastDbOption) {
    struct Case {
        std::vector<std::string> arguments;
        std::string served;
    } cases[] = {
        {{}, defaultDatabase()},
        {{"--db", "~/x.sqlite"}, (folder / "x.sqlite").string()},
        {{"--db", "a.sqlite", "--db", "/nowhere/b.sqlite"}, "/nowhere/b.sqlite"},
        {{"--db", "rel/c.sqlite"}, (std::filesystem::current_path() / "rel/c.sqlite").string()},
    };
    for (const auto& c : cases) {
        auto r = run(c.arguments);  // standard input closed at once
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "daxel-mcp: serving " + c.served + " read-only over stdio\n");
    }
}

TEST_F(ProgramFixture, ProtocolTranscriptWithoutADatabase) {
    const std::string db = (folder / "missing.sqlite").string();
    auto r = run({"--db", db}, golden("protocol.in"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, replacingAll(golden("protocol.out"), "{{DB}}", db));
    EXPECT_EQ(r.err, "daxel-mcp: serving " + db + " read-only over stdio\n" +
                         "daxel-mcp: initialize from golden, protocol 2025-06-18\n" +
                         "daxel-mcp: initialize from unknown client, protocol 2024-11-05\n" +
                         "daxel-mcp: tool search_memory failed: Local database error: No corvan-daxel database at " +
                         db + ". Open corvan-daxel once so it can create it, or pass --db.\n" +
                         "daxel-mcp: tool get_entity failed: Local database error: No corvan-daxel database at " + db +
                         ". Open corvan-daxel once so it can create it, or pass --db.\n");
}

TEST_F(ProgramFixture, ALineOfThreeHundredMegabytesIsAnsweredAsInvalidWithoutBeingKept) {
    ServerProcess process({"--db", (folder / "missing.sqlite").string()}, environment);
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":{}})";
    process.write(ping + "\n");
    EXPECT_EQ(process.readLine(), pong);
    const long before = process.peakResidentKB();
    const std::string megabyte(1024 * 1024, 'x');
    process.write("[\"");
    for (int k = 0; k < 300; ++k) process.write(megabyte);
    process.write("\"]\n" + ping + "\n");
    EXPECT_EQ(process.readLine(), R"({"error":{"code":-32700,"message":"Invalid JSON."},"id":null,"jsonrpc":"2.0"})");
    EXPECT_EQ(process.readLine(), pong);
    // What the program holds grows by a few times its line limit at most: the line's buffer as it
    // doubled, and under the address sanitizer the freed halves it keeps in quarantine. A program
    // that kept the whole line would grow by 300 MB.
    const long peak = process.peakResidentKB();
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 96 * 1024) << "peak " << peak << " kB, before the line " << before << " kB";
    EXPECT_EQ(process.finish(), 0);
}

TEST_F(ProgramFixture, DatabaseTranscript) {
    const auto db = folder / "fixture.sqlite";
    buildFixtureDatabase(db);
    auto r = run({"--db", db.string()}, golden("database.in"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, golden("database.out"));
}

TEST_F(ProgramFixture, AMissingDatabaseIsPickedUpOnceItExistsAndAnUnmigratedOneIsNamed) {
    const auto db = folder / "later.sqlite";
    ServerProcess process({"--db", db.string()}, environment);
    const std::string call =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_recent_activity","arguments":{}}})"
        "\n";
    process.write(call);
    EXPECT_NE(process.readLine().find(R"("isError":true)"), std::string::npos);
    buildFixtureDatabase(db);
    process.write(call);
    const std::string answer = process.readLine();
    EXPECT_NE(answer.find(R"("count":4)"), std::string::npos) << answer;
    EXPECT_NE(answer.find(R"("isError":false)"), std::string::npos);
    EXPECT_EQ(process.finish(), 0);

    const auto empty = folder / "empty.sqlite";
    writeFile(empty, "");
    auto r = run({"--db", empty.string()}, call);
    EXPECT_EQ(r.out, R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Could not upgrade the local database: )"
                     R"(The database at )" + empty.string() +
                         R"( has not been migrated to )" + std::string(DaxelStoreModule::schemaVersion) +
                         R"(; open it once with the app first.","type":"text"}],)"
                         R"("isError":true}})" "\n");
}

TEST_F(ProgramFixture, SearchOnTheDatabaseReportsTheMissingVectorSignal) {
    const auto db = folder / "fixture.sqlite";
    buildFixtureDatabase(db);
    auto r = run({"--db", db.string()},
                 R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_memory","arguments":)"
                 R"({"query":"atlas pricing","types":["source"],"hosts":["EXAMPLE.com"]}}})" "\n");
    auto answer = JSONValue::parse(r.out);
    const JSONValue& value = *answer.find("result")->find("structuredContent");
    EXPECT_EQ(value.find("degraded_signals")->compact(), R"(["vector"])");
    ASSERT_EQ(*value.find("result_count"), JSONValue(1)) << r.out;
    const JSONValue& hit = (*value.find("results")->arrayValue())[0];
    EXPECT_EQ(*hit.find("id"), JSONValue("cap-web"));
    EXPECT_EQ(*hit.find("url"), JSONValue("https://example.com/atlas/pricing"));
    EXPECT_EQ(*hit.find("app"), JSONValue("Firefox"));
}

// Lines just under the line limit whose values would each take hundreds of megabytes as a tree:
// the program holds a small multiple of the line (under the address sanitizer, with the freed
// blocks it keeps in quarantine), answers each, refuses an over-long question, and gives the
// memory back after the last of several.
TEST_F(ProgramFixture, ALargeRequestUnderTheLineLimitKeepsTheProgramSmall) {
    const auto db = folder / "fixture.sqlite";
    buildFixtureDatabase(db);
    const auto repeated = [](const std::string& unit, size_t bytes) {
        std::string out;
        out.reserve(bytes + unit.size());
        while (out.size() < bytes) out += unit;
        return out;
    };
    const auto searchCall = [](const std::string& query, const std::string& ignored) {
        return R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"search_memory","arguments":{"query":)" +
               query + (ignored.empty() ? "" : R"(,"ignored":[)" + ignored.substr(0, ignored.size() - 1) + "]") +
               "}}}\n";
    };
    constexpr size_t fifteenMB = 15 * 1000 * 1000;
    struct Case {
        const char* shape;
        std::string line;
        int lines;
        const char* answered;  // a part of each answer
    } cases[] = {
        {"7.5 million zeros in an argument the tool ignores", searchCall(R"("atlas")", repeated("0,", fifteenMB)), 1,
         R"("isError":false)"},
        {"empty objects", searchCall(R"("atlas")", repeated("{},", fifteenMB)), 1, R"("isError":false)"},
        {"empty strings", searchCall(R"("atlas")", repeated(R"("",)", fifteenMB)), 1, R"("isError":false)"},
        {"a question of short words", searchCall("\"" + repeated("ab ", fifteenMB) + "atlas\"", ""), 1,
         "'query' must be at most 4000 characters."},
        {"five lines of zeros", searchCall(R"("atlas")", repeated("0,", fifteenMB)), 5, R"("isError":false)"},
    };
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n";
    // The address sanitizer keeps up to 256 MB of freed blocks resident before it reuses them:
    // a figure of its own, not the program's.
    auto smallQuarantine = environment;
    smallQuarantine["ASAN_OPTIONS"] += ":quarantine_size_mb=16";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        ASSERT_LT(c.line.size(), size_t{16} * 1024 * 1024);
        ServerProcess process({"--db", db.string()}, smallQuarantine);
        process.write(ping);
        ASSERT_EQ(process.readLine(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
        const long before = process.peakResidentKB();
        for (int n = 0; n < c.lines; ++n) {
            process.write(c.line);
            const std::string answer = process.readLine();
            EXPECT_NE(answer.find(c.answered), std::string::npos) << answer.substr(0, 400);
        }
        // The program lets go of a line's memory after it has written the answer: the answer to
        // a request after the lines comes once it has.
        process.write(ping);
        ASSERT_EQ(process.readLine(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
        const long peak = process.peakResidentKB();
        ASSERT_GT(before, 0);
        EXPECT_LT(peak, 200 * 1024) << "peak " << peak << " kB, " << before << " kB before the lines";
#ifndef DAXEL_ADDRESS_SANITIZED
        // What the lines took went back (the sanitizer's allocator keeps freed blocks a while).
        EXPECT_LT(process.residentKB(), before + 24 * 1024) << "after the lines, " << before << " kB before";
#endif
        std::fprintf(stderr, "%s: %ld kB at rest, %ld kB at the peak, %ld kB after\n", c.shape, before, peak,
                     process.residentKB());
        EXPECT_EQ(process.finish(), 0);
    }
}

}  // namespace
}  // namespace daxel::testing
