// The application itself on a full desktop over the browsing preset (corvan-daxel-seed-memory),
// its setup seeded as a user leaves it (corvan-daxel-seed-settings), used as a user would through
// Memory and Activity: a second start opens the main window; Ctrl+3 shows Memory; an entity opens
// its detail and ring diagram; a ring neighbour becomes the focus; a memory opens the inspector
// with its evidence cards. Ctrl+5 shows Activity; a capture shows its text; excluding its site
// with its history removes that host's captures from the database and keeps the host in the
// settings file. Each step leaves a screenshot.
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>


using namespace daxel;
namespace fs = std::filesystem;

namespace {

/// How many captures of this site the data folder's database holds (-1 while it cannot be read).
int64_t capturesOfHost(const fs::path& database, const std::string& host) {
    sqlite3* db = nullptr;
    int64_t count = -1;
    const std::string uri = "file:" + database.string() + "?mode=ro";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM source_records WHERE url_host = ?", -1, &statement, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(statement, 1, host.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t three = 4, five = 6;
}  // namespace key

}  // namespace

TEST(ExplorerScenarioUnderOpenbox, memoryIsBrowsedFromEntityToEvidenceAndACapturedSiteIsExcludedWithItsHistory) {
    ASSERT_EQ(std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                          "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null"),
              0);
    const fs::path work = fs::path(test::outputDir()) / "explorer-scenario";
    fs::remove_all(work);
    const fs::path data = work / "data", log = work / "app.log";
    fs::create_directories(data);
    ASSERT_EQ(std::system((std::string(DAXEL_SEED_MEMORY) + " '" + data.string() + "' browse").c_str()), 0);
    ASSERT_EQ(std::system((std::string(DAXEL_SEED_SETTINGS) + " '" + data.string() + "'").c_str()), 0);
    // Nothing on this desktop is captured meanwhile: Activity lists the preset's captures alone.
    JSONSettingsStore(data / "settings.json").update([](AppSettings& s) { s.capture.isEnabled = false; });
    const fs::path database = data / "daxel.sqlite";
    ASSERT_EQ(capturesOfHost(database, "docs.example.org"), 100);
    ASSERT_EQ(capturesOfHost(database, "chat.example.com"), 100);

    const pid_t app = test::startApplication(data, log);
    ASSERT_GT(app, 0);
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{app};
    test::ApplicationUser user(app);
    ASSERT_TRUE(desktoptests::eventually([&] { return test::fileText(log).find("shown, ") != std::string::npos; }, 60))
        << test::fileText(log);

    // 1. A second start hands over to the first, which opens its main window.
    const pid_t second = test::startApplication(data, work / "app-second.log");
    int secondStatus = -1;
    ::waitpid(second, &secondStatus, 0);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);
    ASSERT_TRUE(user.shows("Memory", {}, 60)) << test::fileText(log) << user.driver.dump();
    test::saveScreen("explorer-scenario-1-main-window");

    // 2. Ctrl+3 shows Memory with its entities.
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            user.keyboard.chord({test::evdev::leftCtrl, key::three});
            return user.driver.find("Search people, projects, topics").has_value();
        },
        20))
        << user.driver.dump();
    ASSERT_TRUE(user.startingWith("Alma Reyes, ")) << user.driver.dump();
    test::saveScreen("explorer-scenario-2-memory");

    // 3. An entity shows its detail and ring diagram.
    ASSERT_TRUE(user.clickStartingWith("Alma Reyes, ", "list item")) << user.driver.dump();
    ASSERT_TRUE(user.shows("Connections")) << user.driver.dump();
    ASSERT_TRUE(user.shows("Harbour Bridge, works on", "push button")) << user.driver.dump();
    EXPECT_TRUE(user.shows("Alma Reyes", "label")) << "the focus is not in the middle of the diagram";
    test::saveScreen("explorer-scenario-3-entity");

    // 4. A ring neighbour becomes the focus.
    ASSERT_TRUE(user.click("Harbour Bridge, works on", "push button"));
    ASSERT_TRUE(desktoptests::eventually([&] { return !user.driver.find("Harbour Bridge, works on").has_value(); }, 20));
    ASSERT_TRUE(user.shows("The deck is due in late March.", "push button")) << user.driver.dump();
    test::saveScreen("explorer-scenario-4-neighbour");

    // 5. A memory of it opens the inspector with the evidence cards of its captures.
    ASSERT_TRUE(user.click("The deck is due in late March.", "push button"));
    ASSERT_TRUE(user.wheelUntil("Mark as Wrong", "push button")) << user.driver.dump();
    ASSERT_TRUE(user.wheelUntil("Chat — window 7, “Harbour Bridge”", "panel")) << user.driver.dump();
    EXPECT_TRUE(user.wheelUntil("xterm — window 8, “Alma”", "panel")) << user.driver.dump();
    test::saveScreen("explorer-scenario-5-inspector");

    // 6. Ctrl+5 shows Activity, newest capture first.
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            user.keyboard.chord({test::evdev::leftCtrl, key::five});
            return user.driver.find("Search captured activity").has_value();
        },
        20))
        << user.driver.dump();
    ASSERT_TRUE(user.startingWith("Firefox — window 2, ")) << user.driver.dump();
    test::saveScreen("explorer-scenario-6-activity");

    // 7. A capture shows its text as stored.
    ASSERT_TRUE(user.clickStartingWith("Firefox — window 2, ", "list item"));
    std::optional<std::string> captured;
    EXPECT_TRUE(desktoptests::eventually([&] { return (captured = user.driver.textOf("Captured text", "text")).has_value(); }, 20))
        << user.driver.dump();
    EXPECT_EQ(captured.value_or(""), "Notes 495: the Harbour Bridge rollout with Alma and the Tidewater team.");
    test::saveScreen("explorer-scenario-7-capture");

    // 8. Its site is excluded with its history: the host's captures go, the host is kept.
    ASSERT_TRUE(user.click("Exclude", "push button")) << user.driver.dump();
    ASSERT_TRUE(user.shows("Exclude docs.example.org…", "menu item")) << user.driver.dump();
    test::saveScreen("explorer-scenario-8-exclude-menu");
    ASSERT_TRUE(user.click("Exclude docs.example.org…", "menu item"));
    ASSERT_TRUE(user.shows("Exclude and Delete History", "push button")) << user.driver.dump();
    test::saveScreen("explorer-scenario-9-exclude-dialog");
    ASSERT_TRUE(user.click("Exclude and Delete History", "push button"));
    EXPECT_TRUE(desktoptests::eventually([&] { return capturesOfHost(database, "docs.example.org") == 0; }, 30));
    EXPECT_EQ(capturesOfHost(database, "chat.example.com"), 100);
    EXPECT_TRUE(desktoptests::eventually(
        [&] { return JSONSettingsStore(data / "settings.json").current().capture.excludedHosts.contains("docs.example.org"); },
        20));
    EXPECT_TRUE(desktoptests::eventually([&] { return !user.driver.nameStartingWith("Firefox — window").has_value(); }, 20))
        << user.driver.dump();
    test::saveScreen("explorer-scenario-10-excluded");
}
