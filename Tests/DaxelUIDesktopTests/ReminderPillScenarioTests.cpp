// The application itself on a full desktop, its setup seeded as a user leaves it and one overdue
// reminder in reminders.json: the panel alerts it in its reminder pill (heading with the due
// date, title, Done, Snooze and Dismiss), and nothing reaches the session bus's notification
// server (python-dbusmock's notification daemon records every call). Its Done, pressed as a
// screen reader presses it (the control's own action, no pointer), marks it done in the file.
// The pill leaves a screenshot.
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DaxelUIDesktopTests/MockNotificationDaemon.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace daxel;
using test::fileText;
namespace fs = std::filesystem;

TEST(ReminderPillScenarioUnderOpenbox, anOverdueReminderShowsInThePanelAndNotAsANotificationAndItsDoneActionMarksItDone) {
    const std::string title = "Call Noor about the venue";
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path work = test::seededWorkFolder("reminder-pill-scenario");
    ASSERT_FALSE(work.empty());
    const fs::path data = work / "data", log = work / "app.log";
    test::seedOverdueReminder(data, title);

    test::MockNotificationDaemon daemon;
    ASSERT_TRUE(desktoptests::eventually(
        [] { return test::MockNotificationDaemon::mockCall("GetCalls").find("Error") == std::string::npos; }, 30))
        << "the notification daemon never took its name";

    test::RunningApplication application(data, log);
    ASSERT_GT(application.pid, 0);
    test::AccessibilityDriver driver(application.pid);
    ASSERT_TRUE(desktoptests::eventually(
        [&] { return driver.find(title).has_value() && driver.find("Snooze", "push button").has_value(); }, 120))
        << driver.dump() << application.output();
    // Due on another day than today: the heading names the date and the time.
    const auto heading = driver.nameStartingWith("Reminder \u00B7 ");
    EXPECT_TRUE(heading && heading->find("2024") != std::string::npos) << driver.dump();
    for (const char* action : {"Done", "Snooze", "Dismiss"})
        EXPECT_TRUE(driver.find(action, "push button").has_value()) << action << "\n" << driver.dump();
    test::saveScreen("reminder-pill-scenario");

    // The alert is up; a notification sent for it would have gone at the same moment. A moment
    // more for one still on its way.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto calls = test::MockNotificationDaemon::mockCall("GetCalls");
    std::ofstream(work / "notification-calls.txt") << calls;
    EXPECT_EQ(calls.find("'Notify'"), std::string::npos) << calls;
    EXPECT_EQ(calls.find(title), std::string::npos) << calls;

    ASSERT_TRUE(driver.act("Done", "push button", "Press")) << driver.dump();
    EXPECT_TRUE(desktoptests::eventually(
        [&] {
            const auto item = test::storedReminder(data, title);
            return item && item->isDone;
        },
        20))
        << fileText(data / "reminders.json");
    EXPECT_TRUE(desktoptests::eventually([&] { return !driver.find("Snooze", "push button").has_value(); }, 20))
        << driver.dump();
}
