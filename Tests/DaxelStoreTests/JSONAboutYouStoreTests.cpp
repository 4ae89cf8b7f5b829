#include <gtest/gtest.h>

#include "DaxelStore/Settings/JSONAboutYouStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class AboutYouStoreTest : public ::testing::Test {
protected:
    fs::path file() const { return dir / "data" / "about-you.json"; }
    std::unique_ptr<JSONAboutYouStore> open() { return std::make_unique<JSONAboutYouStore>(file(), clock); }
    std::optional<AboutFact> learn(JSONAboutYouStore& store, const std::string& text,
                                   AboutCategory category = AboutCategory::work) {
        return store.add(category, text, AboutFact::Origin::learned, {"mem-" + text}, std::nullopt);
    }
    std::optional<AboutFact> tell(JSONAboutYouStore& store, const std::string& text,
                                  AboutCategory category = AboutCategory::work) {
        return store.add(category, text, AboutFact::Origin::user, {}, std::nullopt);
    }
    static std::vector<std::string> texts(const std::vector<AboutFact>& facts) {
        std::vector<std::string> out;
        for (const auto& f : facts) out.push_back(f.text);
        return out;
    }

    TempFolder dir;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date::fromUnixSeconds(1700000000));
};

TEST_F(AboutYouStoreTest, TextsAreCleanedAndEmptyOnesRefused) {
    auto store = open();
    EXPECT_EQ(learn(*store, "  Works at Corvanelle\nin Tartu  ")->text, "Works at Corvanelle in Tartu");
    EXPECT_EQ(learn(*store, std::string(300, 'a'))->text, std::string(240, 'a'));
    std::string before = testing::readFile(file());
    EXPECT_FALSE(learn(*store, "   "));
    EXPECT_FALSE(learn(*store, "?!, ..."));
    EXPECT_EQ(testing::readFile(file()), before);
}

TEST_F(AboutYouStoreTest, ADuplicateComesBackUnchangedAndIsStillWritten) {
    auto store = open();
    auto first = *learn(*store, "Prefers tea");
    auto stream = store->updates();
    (void)stream.next();
    fs::remove(file());
    auto again = store->add(AboutCategory::habits, "prefers   TEA!", AboutFact::Origin::learned, {"mem-other"},
                            std::nullopt);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(stream.next()->size(), 1u);
    EXPECT_FALSE(store->reviewedMemoryIDs().contains("mem-other"));
    EXPECT_TRUE(store->reviewedMemoryIDs().contains("mem-Prefers tea"));
}

TEST_F(AboutYouStoreTest, LearningStopsAtEightyFactsButTheUserDoesNot) {
    auto store = open();
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(learn(*store, "fact number " + std::to_string(i)));
    EXPECT_FALSE(learn(*store, "one too many"));
    EXPECT_TRUE(tell(*store, "my own fact"));
    EXPECT_EQ(store->facts().size(), 81u);
}

TEST_F(AboutYouStoreTest, DeletedTextsAreNotLearnedAgain) {
    auto store = open();
    auto fact = *learn(*store, "Lives in Tartu");
    auto other = *learn(*store, "Plays chess");
    store->remove(fact.id);
    EXPECT_FALSE(learn(*store, "lives in tartu"));
    store->apply(AboutYouChanges{{AboutFact{UUID::make(), AboutCategory::identity, "Lives in TARTU",
                                            AboutFact::Origin::learned, {}, std::nullopt, Date(), Date(), false}},
                                 {{other.id, "lives in tartu"}},
                                 {}});
    EXPECT_EQ(texts(store->facts()), std::vector<std::string>{"Plays chess"});
    auto told = tell(*store, "Lives in Tartu");
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->isUserEdited);
    store->remove(told->id);
    store->remove(told->id);  // an unknown id writes nothing
}

TEST_F(AboutYouStoreTest, LearningLeavesTheUsersFactsAlone) {
    auto store = open();
    auto mine = *tell(*store, "Runs on Sundays", AboutCategory::habits);
    auto learned = *learn(*store, "Drinks coffee", AboutCategory::habits);
    clock->advance(10);
    store->apply(AboutYouChanges{{}, {{mine.id, "Runs daily"}, {learned.id, "Drinks espresso"}}, {mine.id}});
    auto facts = store->facts();
    EXPECT_EQ(texts(facts), (std::vector<std::string>{"Runs on Sundays", "Drinks espresso"}));
    EXPECT_EQ(facts[1].updatedAt, clock->now());
    EXPECT_EQ(store->lastLearnedAt(), clock->now());
    store->apply(AboutYouChanges{{}, {}, {learned.id}});
    EXPECT_EQ(texts(store->facts()), std::vector<std::string>{"Runs on Sundays"});
}

TEST_F(AboutYouStoreTest, MoveAndEditMarkTheFactAsTheUsers) {
    auto store = open();
    auto fact = *learn(*store, "Knows Rust");
    clock->advance(5);
    store->move(fact.id, AboutCategory::work);
    auto moved = store->facts().front();
    EXPECT_TRUE(moved.isUserEdited);
    EXPECT_EQ(moved.updatedAt, fact.updatedAt);
    store->edit(fact.id, "  Knows Rust\nand Go ");
    auto edited = store->facts().front();
    EXPECT_EQ(edited.text, "Knows Rust and Go");
    EXPECT_EQ(edited.updatedAt, clock->now());
    store->edit(fact.id, "   ");
    EXPECT_EQ(store->facts().front().text, "Knows Rust and Go");
}

TEST_F(AboutYouStoreTest, AnEmptyLearningPassStillRecordsItsTime) {
    auto store = open();
    auto stream = store->updates();
    EXPECT_TRUE(stream.next()->empty());
    store->apply(AboutYouChanges{});
    EXPECT_TRUE(stream.next()->empty());
    EXPECT_EQ(open()->lastLearnedAt(), clock->now());
}

TEST_F(AboutYouStoreTest, MarkReviewedWritesOnlyWhenTheSetGrows) {
    auto store = open();
    store->markReviewed({"m1"});
    ASSERT_TRUE(fs::exists(file()));
    fs::remove(file());
    store->markReviewed({"m1"});
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(AboutYouStoreTest, FactsAreListedByCategoryThenOldestFirst) {
    auto store = open();
    learn(*store, "goal one", AboutCategory::goals);
    clock->advance(1);
    learn(*store, "work new", AboutCategory::work);
    clock->advance(1);
    learn(*store, "identity", AboutCategory::identity);
    clock->set(Date::fromUnixSeconds(1600000000));
    learn(*store, "work old", AboutCategory::work);
    EXPECT_EQ(texts(store->facts()), (std::vector<std::string>{"identity", "work old", "work new", "goal one"}));
    EXPECT_EQ(texts(open()->facts()), texts(store->facts()));
}

TEST_F(AboutYouStoreTest, FileFormat) {
    auto store = open();
    auto fact = *store->add(AboutCategory::people, "Ada is my manager", AboutFact::Origin::learned, {"m1"},
                            std::string("Ada approved the plan"));
    store->wipe();
    fact = *store->add(AboutCategory::people, "Ada is my manager", AboutFact::Origin::learned, {"m1"},
                       std::string("Ada approved the plan"));
    JSONValue json = JSONValue::parse(testing::readFile(file()));
    EXPECT_EQ(json.find("lastLearnedAt"), nullptr);
    EXPECT_EQ(json.find("deleted")->compact(), "[]");
    const JSONValue& stored = (*json.find("facts")->arrayValue())[0];
    EXPECT_EQ(stored.compact(), R"({"category":"people","createdAt":"2023-11-14T22:13:20Z","evidence":"Ada approved the plan",)"
                                R"("id":")" + fact.id.uuidString() +
                                    R"(","isUserEdited":false,"memoryIDs":["m1"],"origin":"learned","text":"Ada is my manager",)"
                                    R"("updatedAt":"2023-11-14T22:13:20Z"})");
    EXPECT_EQ(testing::modeOf(file()), 0600u);
}

TEST_F(AboutYouStoreTest, ADamagedDocumentIsSetAsideBeforeAnythingIsWritten) {
    const std::string fact = R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","category":"hobbies","text":"t",)"
                             R"("origin":"learned","memoryIDs":[],"createdAt":"2024-01-01T00:00:00Z",)"
                             R"("updatedAt":"2024-01-01T00:00:00Z","isUserEdited":false})";
    const std::string damaged[] = {
        R"({"facts":[],"reviewed":[]})",
        R"({"facts":[)" + fact + R"(],"reviewed":[],"deleted":[]})",
        "[]",
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        fs::remove_all(dir / "data");
        testing::writeFile(file(), text);
        auto store = open();
        EXPECT_TRUE(store->facts().empty());
        tell(*store, "new");
        EXPECT_EQ(testing::readFile(dir / "data" / "about-you.json.corrupt-1700000000"), text);
        EXPECT_EQ(open()->facts().size(), 1u);
    }
    // The same fact with a known category reads.
    fs::remove_all(dir / "data");
    std::string good = fact;
    good.replace(good.find("hobbies"), 7, "habits");
    testing::writeFile(file(), R"({"facts":[)" + good + R"(],"reviewed":[],"deleted":[]})");
    EXPECT_EQ(open()->facts().size(), 1u);
}

TEST_F(AboutYouStoreTest, AFailedCommitKeepsTheChangeInMemoryAndTellsNoOne) {
    testing::writeFile(dir / "blocker", "x");
    JSONAboutYouStore store(dir / "blocker" / "about-you.json", clock);
    auto stream = store.updates();
    (void)stream.next();
    EXPECT_THROW(tell(store, "kept in memory"), std::filesystem::filesystem_error);
    EXPECT_EQ(store.facts().size(), 1u);
    fs::remove(dir / "blocker");
    tell(store, "second");
    EXPECT_EQ(stream.next()->size(), 2u);
}

TEST_F(AboutYouStoreTest, AFailedCommitInAReadOnlyFolder) {
    auto store = open();
    tell(*store, "first");
    std::string before = testing::readFile(file());
    testing::ReadOnlyFolder locked(dir / "data");
    if (!locked.holds()) GTEST_SKIP() << "no folder can be made read-only for this user";
    EXPECT_THROW(tell(*store, "second"), std::filesystem::filesystem_error);
    locked.release();
    EXPECT_EQ(store->facts().size(), 2u);
    EXPECT_EQ(testing::readFile(file()), before);
}

}  // namespace
}  // namespace daxel
