#include <gtest/gtest.h>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCoreTests/Protocols/StubMemoryStore.hpp"
#include "DaxelMCP/DatabaseBackend.hpp"
#include "DaxelMCP/MCPServer.hpp"
#include "DaxelStore/Database/DatabaseOpener.hpp"
#include "DaxelMCP/StoreMemoryReader.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "Fixtures/mcp/FixtureDatabase.hpp"

namespace daxel::testing {
namespace {

TEST(DatabaseBackend, OpensTheFileReadOnlyAndReadsItsCaptures) {
    TempFolder folder;
    const auto file = folder / "daxel.sqlite";
    auto opener = databaseOpener(file);
    try {
        opener();
        ADD_FAILURE() << "opened a missing file";
    } catch (const DaxelError& e) {
        EXPECT_EQ(e.errorDescription(), "Local database error: No corvan-daxel database at " + file.string() +
                                            ". Open corvan-daxel once so it can create it, or pass --db.");
    }
    EXPECT_FALSE(std::filesystem::exists(file));  // opening never creates the database

    buildFixtureDatabase(file);
    const MCPBackend backend = opener();
    EXPECT_EQ(backend.databasePath, file.string());
    const MemoryReader& reader = *backend.reader;
    ActivityQuery all;
    all.limit = 10;
    std::vector<std::string> ids;
    for (const auto& r : reader.activity(all)) ids.push_back(r.id.rawValue);
    EXPECT_EQ(ids, (std::vector<std::string>{"cap-web", "cap-note", "cap-mail", "cap-old"}));
    EXPECT_EQ(reader.sources({TypedID<SourceRecord>("cap-old"), TypedID<SourceRecord>("none")}).size(), 1u);
    // The graph and the memories come from the database too.
    EXPECT_FALSE(reader.node(TypedID<Node>("n1")).has_value());
    const auto ada = reader.findNodes("Ada", std::nullopt);
    ASSERT_EQ(ada.size(), 1u);
    EXPECT_EQ(ada.front().name, "Ada Lovelace");
    const auto works = reader.edges(ada.front().id, EdgeDirection::both, std::nullopt);
    ASSERT_EQ(works.size(), 1u);
    EXPECT_EQ(works.front().to, TypedID<Node>("node-atlas"));
    EXPECT_TRUE(reader.edges(ada.front().id, EdgeDirection::incoming, std::nullopt).empty());
    MemoryQuery memories;
    memories.subject = ada.front().id;
    memories.limit = 5;
    ASSERT_EQ(reader.memories(memories).size(), 1u);
    EXPECT_EQ(reader.memories(memories).front().statement, "The Atlas review moves to Thursday.");
}

/// The server over the database file, answering single lines.
struct DatabaseServer {
    explicit DatabaseServer(const std::filesystem::path& file)
        : server(MCPServer::Info{"corvanelle-daxel", "corvan-daxel Memory", "0.1.0"},
                 MCPServer::defaultTools(std::make_shared<FixedWallClock>(*MCPDates::parse("2026-10-13T00:00:00Z"))),
                 std::make_shared<MCPBackendProvider>(databaseOpener(file)), [](const std::string&) {}) {}
    JSONValue answer(std::string_view line) { return JSONValue::parse(server.handle(line).value_or("null")); }
    MCPServer server;
};

TEST(DatabaseBackend, RowsWithBytesThatAreNotUTF8StillAnswerWithEveryResult) {
    TempFolder folder;
    const auto file = folder / "daxel.sqlite";
    buildFixtureDatabase(file);
    {
        // What an older build or another program may have left: raw bytes and a BLOB in text columns.
        DatabasePool pool(file.string(), DatabaseOpener::configuration(false));
        pool.write([](Database& db) {
            db.execute("UPDATE source_records SET text = X'7A6562726120FFFE', window_title = CAST(X'41FF' AS TEXT) "
                       "WHERE id = 'cap-old'");
        });
    }
    DatabaseServer server(file);
    JSONValue answer = server.answer(
        R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"get_recent_activity","arguments":{"since":"2026-10-01"}}})");
    EXPECT_EQ(*answer.find("id"), JSONValue(4));
    ASSERT_TRUE(answer.find("result")) << answer.compact();
    const std::string text = *answer.find("result")->find("content")->arrayValue()->at(0).find("text")->stringValue();
    EXPECT_NE(text.find("zebra \uFFFD\uFFFD"), std::string::npos) << text;
    EXPECT_NE(text.find("cap-web"), std::string::npos) << "every result of the page is kept";
}

TEST(DatabaseBackend, ADatabaseOfANewerVersionIsNamedSo) {
    TempFolder folder;
    const auto file = folder / "daxel.sqlite";
    buildFixtureDatabase(file);
    {
        DatabasePool pool(file.string(), DatabaseOpener::configuration(false));
        pool.write([](Database& db) { db.execute("INSERT INTO daxel_migrations (identifier) VALUES ('v4_future')"); });
    }
    try {
        databaseOpener(file)();
        ADD_FAILURE() << "opened a newer database";
    } catch (const DaxelError& e) {
        EXPECT_NE(std::string(e.what()).find("was made by a newer version of corvan-daxel than this memory server"),
                  std::string::npos)
            << e.what();
    }
}

TEST(StoreMemoryReader, ForwardsToTheStoreAndPassesItsFailuresOn) {
    auto store = std::make_shared<AssembledStore>();
    Node ada;
    ada.id = TypedID<Node>("ada");
    ada.name = "Ada";
    store->upsertNode(ada);
    const StoreMemoryReader<AssembledStore> reader(store);
    EXPECT_EQ(reader.node(TypedID<Node>("ada")), ada);
    EXPECT_FALSE(reader.node(TypedID<Node>("bob")).has_value());
    EXPECT_THROW(reader.activity(ActivityQuery{}), std::logic_error);  // the store's own failure
    EXPECT_THROW(reader.memories(MemoryQuery{}), std::logic_error);
    EXPECT_THROW(reader.findNodes("Ada", std::nullopt), std::logic_error);
}

}  // namespace
}  // namespace daxel::testing
