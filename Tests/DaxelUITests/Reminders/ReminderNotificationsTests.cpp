// The due reminder as a desktop notification, on a scripted notification server.

#include "DaxelUITests/Reminders/ReminderBench.hpp"

#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/StandIns/ReminderNotifications.hpp"

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::ReminderBench;
using platform::NotificationClosed;
using platform::ScriptedNotifications;

namespace {

struct NotifiedBench : ReminderBench {
    std::shared_ptr<ScriptedNotifications> server;
    std::unique_ptr<ReminderNotifications> notifications;

    explicit NotifiedBench(std::vector<std::string> capabilities = {"body", "actions"})
        : server(std::make_shared<ScriptedNotifications>(std::move(capabilities))) {
        notifications = std::make_unique<ReminderNotifications>(
            std::shared_ptr<ReminderEngine>(engine.get(), [](ReminderEngine*) {}), server, main);
    }
    ~NotifiedBench() { notifications.reset(); }
};

TEST(ReminderNotifications, aDueReminderShowsOneCriticalBubbleThatItsActionsAnswer) {
    NotifiedBench bench;
    bench.added("Call Noor", Date(ReminderBench::start - 60));
    bench.added("Water the plants", Date(ReminderBench::start - 30));
    bench.engine->start();
    bench.advance(1);
    auto shown = bench.server->shown();
    ASSERT_FALSE(shown.empty());
    const auto first = shown.back();
    EXPECT_EQ(first.summary.rfind("Reminder \u00B7 ", 0), 0u) << first.summary;
    EXPECT_EQ(first.body, "Call Noor\n+1 more");
    EXPECT_EQ(first.actions, (std::vector<std::pair<std::string, std::string>>{
                                 {"done", "Done"}, {"snooze", "In 10 minutes"}, {"dismiss", "Dismiss"}}));
    EXPECT_TRUE(first.critical);
    EXPECT_TRUE(first.suppressSound);
    EXPECT_EQ(first.expireTimeout, 0);

    // Done marks it done; the next one gets the bubble.
    const auto id = bench.notifications->shownID();
    bench.server->actionInvoked(id, "done");
    bench.sync();
    EXPECT_EQ(bench.activeTitle(), "Water the plants");
    EXPECT_EQ(bench.server->shown().back().body, "Water the plants");
    EXPECT_TRUE(bench.engine->done().size() == 1 && bench.engine->done().front().title == "Call Noor");

    // The server's late closing of the answered bubble dismisses nothing.
    bench.server->notificationClosed(id, NotificationClosed::dismissedByUser);
    bench.main.drainUntilIdle();
    EXPECT_EQ(bench.activeTitle(), "Water the plants");

    // The user closing the bubble dismisses; with nothing left the bubble goes.
    bench.server->notificationClosed(bench.notifications->shownID(), NotificationClosed::dismissedByUser);
    bench.sync();
    EXPECT_EQ(bench.activeTitle(), std::nullopt);
    EXPECT_TRUE(bench.todos->list().back().remindedAt.has_value() || bench.todos->list().front().remindedAt);
}

TEST(ReminderNotifications, snoozeAndAnExpiryBehaveAsThePillWould) {
    NotifiedBench snoozing;
    snoozing.added("Stretch", Date(ReminderBench::start - 10));
    snoozing.engine->start();
    snoozing.advance(1);
    ASSERT_EQ(snoozing.activeTitle(), "Stretch");
    const Date at = snoozing.now();
    snoozing.server->actionInvoked(snoozing.notifications->shownID(), "snooze");
    snoozing.sync();
    EXPECT_EQ(snoozing.activeTitle(), std::nullopt);
    EXPECT_EQ(snoozing.todos->list().front().snoozedUntil, at.adding(600));

    NotifiedBench expiring;
    expiring.added("Stretch", Date(ReminderBench::start - 10));
    expiring.engine->start();
    expiring.advance(1);
    ASSERT_EQ(expiring.activeTitle(), "Stretch");
    expiring.server->notificationClosed(expiring.notifications->shownID(), NotificationClosed::expired);
    expiring.main.drainUntilIdle();
    EXPECT_EQ(expiring.activeTitle(), "Stretch");  // an expiry leaves it active
    EXPECT_EQ(expiring.todos->list().front().remindedAt, std::nullopt);
}

TEST(ReminderNotifications, withoutActionsItOnlyInformsAndWithoutAServerNothingShows) {
    NotifiedBench informing({"body"});
    informing.added("Pay rent", Date(ReminderBench::start - 10));
    informing.engine->start();
    informing.advance(1);
    ASSERT_FALSE(informing.server->shown().empty());
    EXPECT_TRUE(informing.server->shown().back().actions.empty());
    EXPECT_EQ(informing.server->shown().back().summary.rfind("Reminder", 0), 0u);

    NotifiedBench none(std::vector<std::string>{});
    none.added("Pay rent", Date(ReminderBench::start - 10));
    none.engine->start();
    none.advance(1);
    EXPECT_EQ(none.activeTitle(), "Pay rent");
    EXPECT_TRUE(none.server->shown().empty());
}

TEST(ReminderNotifications, theHeadingNamesTheTimeTodayAndTheDateOnAnotherDay) {
    const GregorianCalendar calendar(TimeZone{"UTC"});
    const Date now = *calendar.date(2026, 1, 14, 15, 0);
    TodoItem item{UUID::make(), "Call Noor"};
    EXPECT_EQ(ReminderNotifications::heading(item, now, "en_US", "UTC"), "Reminder");
    item.dueAt = *calendar.date(2026, 1, 14, 17, 0);
    EXPECT_EQ(ReminderNotifications::heading(item, now, "en_US", "UTC"),
              "Reminder \u00B7 " + DisplayText::time(*item.dueAt, "en_US", "UTC"));
    item.dueAt = *calendar.date(2026, 1, 13, 17, 0);
    EXPECT_EQ(ReminderNotifications::heading(item, now, "en_US", "UTC"),
              "Reminder \u00B7 " + DisplayText::date(*item.dueAt, "en_US", "UTC"));
    EXPECT_EQ(ReminderNotifications::body(item, 0), "Call Noor");
    EXPECT_EQ(ReminderNotifications::body(item, 3), "Call Noor\n+3 more");
}

}  // namespace
