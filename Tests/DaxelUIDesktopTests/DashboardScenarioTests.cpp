// The application itself on a full desktop, its setup seeded as a user leaves it and one overdue
// reminder in reminders.json: the reminder is alerted in the panel's reminder pill, its Done
// button marks it done in the file, and a sentence typed into the Dashboard's reminders card
// with Return is stored at the time it names, its words kept. Each step in the window leaves a
// screenshot.
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace daxel;
using test::fileText;
using test::storedReminder;
namespace fs = std::filesystem;

namespace {

const std::string overdueTitle = "Call Noor about the venue";
const std::string sentence = "call Noor tomorrow 5pm";

}  // namespace

TEST(DashboardScenarioUnderOpenbox, anOverdueReminderIsAlertedInThePanelAndASentenceTypedInTheCardIsStoredAtItsTime) {
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path work = test::seededWorkFolder("dashboard-scenario");
    ASSERT_FALSE(work.empty());
    const fs::path data = work / "data", log = work / "app.log";
    test::seedOverdueReminder(data, overdueTitle);

    const pid_t app = test::startApplication(data, log);
    ASSERT_GT(app, 0);
    struct Stop {
        pid_t pid;
        ~Stop() { test::stopProgram(pid); }
    } stopAtEnd{app};
    test::AccessibilityDriver driver(app);

    // 1. The overdue reminder comes up at once in the panel's reminder pill.
    ASSERT_TRUE(desktoptests::eventually(
        [&] { return driver.find(overdueTitle).has_value() && driver.find("Snooze", "push button").has_value(); },
        120))
        << driver.dump() << fileText(log);
    test::saveScreen("dashboard-scenario-0-reminder");

    // 2. The pill's Done marks it done in reminders.json, and the pill lets it go. The pill is
    // still growing as its buttons come: Done is clicked where it stands once it has grown.
    ASSERT_TRUE(driver.clickWhenStill("Done", "push button")) << driver.dump();
    EXPECT_TRUE(desktoptests::eventually(
        [&] {
            const auto item = storedReminder(data, overdueTitle);
            return item && item->isDone;
        },
        20))
        << fileText(data / "reminders.json");
    EXPECT_TRUE(desktoptests::eventually([&] { return !driver.find("Snooze", "push button").has_value(); }, 20))
        << driver.dump();

    // 3. A second start opens the main window on the Dashboard.
    ASSERT_TRUE(desktoptests::eventually([&] { return fileText(log).find("shown, ") != std::string::npos; }, 60))
        << fileText(log);
    ASSERT_TRUE(test::reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    ASSERT_TRUE(desktoptests::eventually([&] { return driver.click("Dashboard"); }, 60)) << driver.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return driver.find("Add a reminder…", "text").has_value(); }, 30))
        << driver.dump();
    test::saveScreen("dashboard-scenario-1-dashboard");

    // 4. The sentence, typed into the card and sent with Return, is stored for tomorrow at 17:00.
    ASSERT_TRUE(desktoptests::eventually([&] { return driver.replaceText("Add a reminder…", "text", sentence); }, 20))
        << driver.dump();
    test::saveScreen("dashboard-scenario-2-typed");
    const Date typedAt = Date::systemNow();
    driver.pressReturn();
    std::optional<TodoItem> added;
    ASSERT_TRUE(desktoptests::eventually([&] { return (added = storedReminder(data, sentence)).has_value(); }, 20))
        << fileText(data / "reminders.json") << fileText(log);
    const auto calendar = GregorianCalendar::current();
    const auto tomorrow = calendar.calendarDay(*calendar.addingDays(1, typedAt));
    ASSERT_TRUE(tomorrow.has_value());
    EXPECT_EQ(added->dueAt, calendar.date(tomorrow->year, tomorrow->month, tomorrow->day, 17, 0));
    EXPECT_FALSE(added->isDone);
    EXPECT_EQ(added->origin, TodoOrigin::manual);
    EXPECT_TRUE(desktoptests::eventually([&] { return driver.textOf("Add a reminder…", "text") == std::string(); }, 20))
        << "the field was not emptied";
    test::saveScreen("dashboard-scenario-3-stored");
}
