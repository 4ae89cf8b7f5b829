#include <gtest/gtest.h>

#include <unordered_set>

#include "DaxelCore/Account/AccountUser.hpp"
#include "DaxelCore/Todo/PlannedReminder.hpp"
#include "RecordCodingCheck.hpp"

namespace daxel {
namespace {

TEST(TodoItem, AlertTime) {
    const Date nine(9 * 3600), ten(10 * 3600);
    TodoItem item{.title = "Send the deck", .createdAt = Date(0), .dueAt = nine};
    EXPECT_EQ(item.alertAt(), nine);
    item.remindedAt = Date(9.5 * 3600);
    EXPECT_EQ(item.alertAt(), std::nullopt);
    item.snoozedUntil = ten;
    EXPECT_EQ(item.alertAt(), ten);
    item.isDone = true;
    EXPECT_EQ(item.alertAt(), std::nullopt);
    EXPECT_EQ((TodoItem{.title = "x", .createdAt = Date(0)}).alertAt(), std::nullopt);
    EXPECT_EQ((TodoItem{.title = "x", .createdAt = Date(0), .snoozedUntil = ten}).alertAt(), ten);
}

TEST(TodoItem, ListingOrder) {
    auto open = [](const char* t, double created, std::optional<double> due) {
        TodoItem i{.title = t, .createdAt = Date(created)};
        if (due) i.dueAt = Date(*due);
        return i;
    };
    auto done = [](const char* t, double created, std::optional<double> completed) {
        TodoItem i{.title = t, .isDone = true, .createdAt = Date(created)};
        if (completed) i.completedAt = Date(*completed);
        return i;
    };
    std::vector<TodoItem> items = {done("done early", 1, 50),      open("no due, old", 1, std::nullopt),
                                   open("next week", 5, 700),       done("done late", 2, 90),
                                   open("tomorrow, old", 3, 100),   open("no due, new", 9, std::nullopt),
                                   open("tomorrow, new", 4, 100),   done("done, no time", 95, std::nullopt)};
    sortForListing(items);
    std::vector<std::string> titles;
    for (const auto& i : items) titles.push_back(i.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"tomorrow, new", "tomorrow, old", "next week", "no due, new",
                                                "no due, old", "done, no time", "done late", "done early"}));
}

TEST(TodoItem, StoredForm) {
    const UUID id = *UUID::parse("00000000-0000-4000-8000-000000000001");
    testing::checkRecordCoding(TodoItem{.id = id, .title = "Call Ann", .createdAt = Date(3)},
                               R"({"createdAt":3,"id":"00000000-0000-4000-8000-000000000001","isDone":false,)"
                               R"("origin":"manual","title":"Call Ann"})");
    TodoItem full{id,      "Send the deck", "slides", true,        Date(1),    Date(2),       Date(3),
                  Date(4), Date(5),         TodoOrigin::memory,    "m-1",      "I'll send it", "Mail"};
    testing::checkRecordCoding(
        full,
        R"({"completedAt":2,"createdAt":1,"dueAt":3,"evidence":"I'll send it","id":"00000000-0000-4000-8000-000000000001",)"
        R"("isDone":true,"memoryID":"m-1","notes":"slides","origin":"memory","remindedAt":4,"snoozedUntil":5,)"
        R"("sourceApp":"Mail","title":"Send the deck"})",
        {"notes", "completedAt", "dueAt", "remindedAt", "snoozedUntil", "memoryID", "evidence", "sourceApp"});
}

TEST(PlannedReminder, EqualityAndTheToDoItBecomes) {
    const PlannedReminder send{TypedID<Memory>("m-7"), "Send Ann the deck", Date(100), "I'll send the deck Friday",
                               "Mail"};
    PlannedReminder elsewhere = send;
    elsewhere.sourceApp = "Slack";
    EXPECT_NE(send, elsewhere);
    EXPECT_EQ(std::unordered_set<PlannedReminder>({send, elsewhere, send}).size(), 2u);
    EXPECT_EQ(std::hash<PlannedReminder>{}(send), std::hash<PlannedReminder>{}(PlannedReminder(send)));

    const NewTodo todo = send.newTodo();
    EXPECT_EQ(todo.title, "Send Ann the deck");
    EXPECT_EQ(todo.notes, std::nullopt);
    EXPECT_EQ(todo.dueAt, Date(100));
    EXPECT_EQ(todo.origin, TodoOrigin::memory);
    EXPECT_EQ(todo.memoryID, "m-7");
    EXPECT_EQ(todo.evidence, "I'll send the deck Friday");
    EXPECT_EQ(todo.sourceApp, "Mail");
    PlannedReminder undated = send;
    undated.dueAt.reset();
    EXPECT_EQ(undated.newTodo().dueAt, std::nullopt);
}

TEST(AccountUser, DisplayName) {
    using S = std::optional<std::string>;
    struct Case {
        S first, last;
        std::string expected;
    } cases[] = {
        {" Ann ", std::nullopt, "Ann"},
        {"", "Lee", "Lee"},
        {"Ann", "Lee", "Ann Lee"},
        {std::nullopt, std::nullopt, "ann@example.com"},
        {" \t", "\u3000\u00a0", "ann@example.com"},
        {"Ann\n", std::nullopt, "Ann\n"},
        {"\tAnn\u2003", " Lee", "Ann Lee"},
    };
    for (const auto& c : cases) {
        AccountUser user{"u1", "ann@example.com", c.first, c.last, "pro", false};
        EXPECT_EQ(user.displayName(), c.expected);
    }
}

TEST(AccountUser, StoredFormStateAndErrors) {
    testing::checkRecordCoding(AccountUser{"u1", "a@b.c", std::nullopt, std::nullopt, "free", true},
                               R"({"email":"a@b.c","id":"u1","onboardingCompleted":true,"plan":"free"})");
    testing::checkRecordCoding(AccountUser{"u1", "a@b.c", "A", "B", "free", false},
                               R"({"email":"a@b.c","firstName":"A","id":"u1","lastName":"B",)"
                               R"("onboardingCompleted":false,"plan":"free"})",
                               {"firstName", "lastName"});
    EXPECT_EQ(AccountState::checking().user(), std::nullopt);
    EXPECT_EQ(AccountState::signedOut().user(), std::nullopt);
    const AccountUser ann{"u1", "a@b.c", "Ann", std::nullopt, "free", false};
    EXPECT_EQ(AccountState::signedIn(ann).user(), ann);
    EXPECT_NE(AccountState::signedIn(ann), AccountState::signedOut());

    EXPECT_EQ(AccountError::server("down"), AccountError::server("down"));
    EXPECT_NE(AccountError::server("down"), AccountError::server("up"));
    EXPECT_NE(AccountError::server("down"), AccountError::weakInput("down"));
    EXPECT_EQ(AccountError::weakInput("Use 8 characters.").message(), "Use 8 characters.");
    EXPECT_EQ(AccountError::invalidCredentials().message(), "That email and password don't match.");
    EXPECT_EQ(AccountError::offline().message(), "Couldn't reach Daxel. Check your connection and try again.");
    EXPECT_STREQ(AccountError::cancelled().what(), "Sign-in was cancelled.");
}

}  // namespace
}  // namespace daxel
