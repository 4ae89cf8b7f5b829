#include <gtest/gtest.h>

#include <memory>

#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/GraphTestSupport.hpp"
#include "DaxelStoreTests/StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::makeNode;
using testing::ref;

class SharedStoreInterfacesTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    std::shared_ptr<SQLiteMemoryStore> sqlite = testing::openFileStore(folder / "daxel.sqlite");
    SharedStoreInterfaces shared{sqlite};
    MemoryStore& memoryStore = shared;
    VoiceStore& voiceStore = shared;
};

TEST_F(SharedStoreInterfacesTest, BothInterfacesReachTheOneDatabase) {
    testing::insertSources(*sqlite, {"s1"});
    memoryStore.upsertNode(makeNode("n1", "Jane Smith"));
    EXPECT_EQ(sqlite->node(TypedID<Node>("n1"))->name, "Jane Smith");
    EXPECT_EQ(memoryStore.findNodes("jane smith", NodeKind::person).size(), 1u);
    EXPECT_EQ(memoryStore.sources({TypedID<SourceRecord>("s1")}).size(), 1u);

    // The store's own summary write keeps the evidence; the interface's default would drop it.
    memoryStore.setNodeSummary("Works on Atlas.", {ref("s1", "Atlas")}, TypedID<Node>("n1"));
    EXPECT_EQ(sqlite->node(TypedID<Node>("n1"))->summary, "Works on Atlas.");
    EXPECT_EQ(memoryStore.statistics().nodeCount, sqlite->statistics().nodeCount);

    AuthoredSample sample = AuthoredSample::make(
        TypedID<AuthoredSample>("sample-1"), std::nullopt, "Thanks, see you Monday.",
        AppIdentity{"com.mail", "Mail", std::nullopt}, AppCategory::email, WritingRegister::email, "bob",
        "mail.example.com", "Inbox", Date::fromUnixSeconds(1000), std::nullopt, AuthoredSample::Origin::typed(), false);
    EXPECT_TRUE(voiceStore.addSample(sample));
    EXPECT_FALSE(voiceStore.addSample(sample));
    EXPECT_EQ(sqlite->sample(sample.id), sample);
}

TEST_F(SharedStoreInterfacesTest, StoreErrorsPassThroughUnchanged) {
    EXPECT_EQ(testing::captureDaxelError([&] { memoryStore.deleteNode(TypedID<Node>("missing")); }),
              DaxelError::notFound("node", "missing"));
    EXPECT_THROW(SharedStoreInterfaces(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace daxel
