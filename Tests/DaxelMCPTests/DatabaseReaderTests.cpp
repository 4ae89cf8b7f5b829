#include <gtest/gtest.h>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCoreTests/Protocols/StubMemoryStore.hpp"
#include "DaxelMCP/DatabaseBackend.hpp"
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
