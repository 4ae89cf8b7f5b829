#include <gtest/gtest.h>

#include "DaxelStore/Settings/JSONTodoStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class TodoStoreTest : public ::testing::Test {
protected:
    fs::path file() const { return dir / "data" / "reminders.json"; }
    std::unique_ptr<JSONTodoStore> open() { return std::make_unique<JSONTodoStore>(file(), clock); }
    static NewTodo todo(std::string title, std::optional<std::string> memoryID = std::nullopt,
                        std::optional<Date> dueAt = std::nullopt) {
        return NewTodo{std::move(title), std::nullopt, dueAt,
                       memoryID ? TodoOrigin::memory : TodoOrigin::manual, std::move(memoryID), std::nullopt,
                       std::nullopt};
    }
    std::vector<std::string> titles(JSONTodoStore& store) {
        std::vector<std::string> out;
        for (const auto& item : store.list()) out.push_back(item.title);
        return out;
    }

    TempFolder dir;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date::fromUnixSeconds(1700000000));
};

TEST_F(TodoStoreTest, TitlesAreTrimmedCutAndBlankOnesRefused) {
    auto store = open();
    EXPECT_FALSE(store->add(todo(" \n\t ")));
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(store->add(todo("  Call Ada  "))->title, "Call Ada");
    EXPECT_EQ(store->add(todo(std::string(400, 'x')))->title, std::string(300, 'x'));
    EXPECT_EQ(store->add(todo("line one\nline two"))->title, "line one\nline two");
    std::string accents;
    for (int i = 0; i < 310; ++i) accents += "e\u0301";  // one character of two code points
    EXPECT_EQ(store->add(todo(accents))->title.size(), 300u * 3);
    EXPECT_EQ(store->add(todo("Call Ada"))->title, "Call Ada");
    EXPECT_EQ(store->list().size(), 5u);
}

TEST_F(TodoStoreTest, OneToDoPerMemory) {
    auto store = open();
    auto first = store->add(todo("Send the report", "mem-1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(store->reviewedMemoryIDs(), std::set<std::string>{"mem-1"});
    store->setDone(first->id, true);
    std::string written = testing::readFile(file());
    auto again = store->add(todo("Send the report again", "mem-1"));
    EXPECT_EQ(again->id, first->id);
    EXPECT_TRUE(again->isDone);
    EXPECT_EQ(testing::readFile(file()), written);
}

TEST_F(TodoStoreTest, DoneAndReopenSetAndClearTheirTimes) {
    auto store = open();
    auto item = *store->add(todo("t"));
    store->snooze(item.id, Date::fromUnixSeconds(1700009999));
    clock->advance(60);
    store->setDone(item.id, true);
    auto done = store->list().front();
    EXPECT_EQ(done.completedAt, clock->now());
    EXPECT_FALSE(done.snoozedUntil);
    EXPECT_FALSE(done.alertAt());

    std::string written = testing::readFile(file());
    store->setDone(item.id, true);
    EXPECT_EQ(testing::readFile(file()), written);

    store->snooze(item.id, Date::fromUnixSeconds(1700009999));
    store->setDone(item.id, false);
    EXPECT_FALSE(store->list().front().completedAt);
    EXPECT_FALSE(store->list().front().snoozedUntil);
}

TEST_F(TodoStoreTest, UpdatesAlwaysWriteAndADueChangeClearsTheAlertState) {
    auto store = open();
    auto item = *store->add(todo("t", std::nullopt, Date::fromUnixSeconds(1700001000)));
    store->markReminded(item.id);
    store->snooze(item.id, Date::fromUnixSeconds(1700002000));
    auto stream = store->updates();
    (void)stream.next();
    store->update(item.id, std::string("   "), std::nullopt);
    EXPECT_EQ(stream.next()->front().title, "t");
    store->update(item.id, std::nullopt, std::optional<Date>());
    auto cleared = stream.next()->front();
    EXPECT_FALSE(cleared.dueAt);
    EXPECT_FALSE(cleared.remindedAt);
    EXPECT_FALSE(cleared.snoozedUntil);
    store->update(item.id, std::string(" New title "), std::optional<Date>(Date::fromUnixSeconds(1700003000)));
    auto changed = stream.next()->front();
    EXPECT_EQ(changed.title, "New title");
    EXPECT_EQ(changed.alertAt(), Date::fromUnixSeconds(1700003000));
}

TEST_F(TodoStoreTest, DeleteAndClearDoneWriteEvenWhenNothingMatches) {
    auto store = open();
    auto stream = store->updates();
    EXPECT_TRUE(stream.next()->empty());
    store->remove(UUID::make());
    EXPECT_TRUE(stream.next()->empty());
    EXPECT_TRUE(fs::exists(file()));
    store->clearDone();
    EXPECT_TRUE(stream.next()->empty());
    auto item = *store->add(todo("kept memory", "mem-9"));
    store->remove(item.id);
    EXPECT_EQ(store->reviewedMemoryIDs(), std::set<std::string>{"mem-9"});
}

TEST_F(TodoStoreTest, ReviewedMemoriesIncludeEveryStoredToDosMemory) {
    testing::writeFile(file(), R"({"items":[{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","title":"t","isDone":false,)"
                               R"("createdAt":"2024-01-01T00:00:00Z","origin":"memory","memoryID":"m1"}],"reviewed":[]})");
    auto store = open();
    EXPECT_EQ(store->reviewedMemoryIDs(), std::set<std::string>{"m1"});
    EXPECT_EQ(store->list().front().id.uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    std::string before = testing::readFile(file());
    store->markReviewed({"m1"});
    EXPECT_NE(testing::readFile(file()), before) << "m1 came from the to-do, not from the stored set";
}

TEST_F(TodoStoreTest, MarkReviewedWritesOnlyWhenTheSetGrowsAndTellsNoOne) {
    auto store = open();
    store->markReviewed({"a", "b"});
    ASSERT_TRUE(fs::exists(file()));
    auto stream = store->updates();
    (void)stream.next();
    std::string written = testing::readFile(file());
    fs::remove(file());
    store->markReviewed({"a"});
    EXPECT_FALSE(fs::exists(file()));
    store->markReviewed({"c"});
    EXPECT_NE(testing::readFile(file()), written);
    store->add(todo("ping"));
    EXPECT_EQ(stream.next()->front().title, "ping") << "markReviewed sent nothing before";
}

TEST_F(TodoStoreTest, ListingOrder) {
    auto store = open();
    auto at = [](double s) { return Date::fromUnixSeconds(1700000000 + s); };
    store->add(todo("open old, no due"));
    clock->advance(1);
    store->add(todo("due late", std::nullopt, at(500)));
    clock->advance(1);
    store->add(todo("open new, no due"));
    clock->advance(1);
    store->add(todo("due early", std::nullopt, at(100)));
    clock->advance(1);
    store->add(todo("due late, newer", std::nullopt, at(500)));
    clock->advance(1);
    auto doneFirst = *store->add(todo("done first"));
    auto doneSecond = *store->add(todo("done second"));
    store->setDone(doneFirst.id, true);
    clock->advance(1);
    store->setDone(doneSecond.id, true);
    EXPECT_EQ(titles(*store), (std::vector<std::string>{"due early", "due late, newer", "due late", "open new, no due",
                                                        "open old, no due", "done second", "done first"}));
}

TEST_F(TodoStoreTest, FileFormatAndRestart) {
    auto store = open();
    auto item = *store->add(NewTodo{"t", "  notes kept  ", Date::fromUnixSeconds(1700000100.7), TodoOrigin::memory,
                                    "m1", "\"I will\"", "Mail"});
    EXPECT_EQ(item.notes, "  notes kept  ");
    JSONValue json = JSONValue::parse(testing::readFile(file()));
    const JSONValue& stored = (*json.find("items")->arrayValue())[0];
    EXPECT_EQ(stored.find("id")->compact(), "\"" + item.id.uuidString() + "\"");
    EXPECT_EQ(stored.find("dueAt")->compact(), R"("2023-11-14T22:15:00Z")");
    EXPECT_EQ(stored.find("completedAt"), nullptr);
    EXPECT_EQ(json.find("reviewed")->compact(), R"(["m1"])");
    EXPECT_EQ(testing::modeOf(file()), 0600u);
    auto reopened = open();
    EXPECT_EQ(reopened->list().front().dueAt, Date::fromUnixSeconds(1700000100));
    EXPECT_EQ(reopened->list().front().title, "t");
}

TEST_F(TodoStoreTest, ADamagedDocumentIsSetAsideBeforeAnythingIsWritten) {
    const char* damaged[] = {
        R"({"items":[]})",
        R"({"items":[{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","title":"t","isDone":false,)"
        R"("createdAt":"2024-01-01T00:00:00Z","origin":"robot"}],"reviewed":[]})",
        R"({"items":[{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","title":"t","isDone":false,)"
        R"("createdAt":"2024-01-01T00:00:00.5Z","origin":"manual"}],"reviewed":[]})",
        "",
        "{",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        fs::remove_all(dir / "data");
        testing::writeFile(file(), text);
        auto store = open();
        EXPECT_TRUE(store->list().empty());
        EXPECT_EQ(testing::namesIn(dir / "data"), std::vector<std::string>{"reminders.json.corrupt-1700000000"});
        store->add(todo("new"));
        EXPECT_EQ(testing::readFile(dir / "data" / "reminders.json.corrupt-1700000000"), text);
        EXPECT_EQ(open()->list().size(), 1u);
    }
}

TEST_F(TodoStoreTest, AFailedCommitKeepsTheChangeInMemoryAndTellsNoOne) {
    testing::writeFile(dir / "blocker", "x");
    JSONTodoStore store(dir / "blocker" / "reminders.json", clock);
    auto stream = store.updates();
    (void)stream.next();
    EXPECT_THROW(store.add(todo("kept in memory")), std::filesystem::filesystem_error);
    EXPECT_EQ(store.list().size(), 1u);
    fs::remove(dir / "blocker");
    fs::create_directories(dir / "blocker");
    store.add(todo("second"));
    EXPECT_EQ(stream.next()->size(), 2u) << "the first value after the failure is the next commit";
    EXPECT_EQ(JSONTodoStore(dir / "blocker" / "reminders.json", clock).list().size(), 2u);
}

TEST_F(TodoStoreTest, AFailedCommitInAReadOnlyFolder) {
    auto store = open();
    store->add(todo("first"));
    std::string before = testing::readFile(file());
    testing::ReadOnlyFolder locked(dir / "data");
    if (!locked.holds()) GTEST_SKIP() << "no folder can be made read-only for this user";
    EXPECT_THROW(store->add(todo("second")), std::filesystem::filesystem_error);
    locked.release();
    EXPECT_EQ(store->list().size(), 2u);
    EXPECT_EQ(testing::readFile(file()), before);
}

}  // namespace
}  // namespace daxel
