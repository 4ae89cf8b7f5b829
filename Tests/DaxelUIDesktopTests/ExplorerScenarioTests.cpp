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
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>

extern char** environ;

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

std::string logText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// The application on `data` in local-provider mode, its output appended to `log`.
pid_t startExplorerApplication(const fs::path& data, const fs::path& log) {
    const std::map<std::string, std::string> changes = {{"CORVANELLE_DAXEL_DATA_DIR", data.string()},
                                                        {"CORVAN_DAXEL_LOCAL_PROVIDER", "1"},
                                                        {"CORVAN_DAXEL_API_URL", ""},
                                                        {"ANTHROPIC_API_KEY", ""},
                                                        {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                                                        {"ASAN_OPTIONS", "detect_leaks=0"}};
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!changes.contains(entry.substr(0, entry.find('=')))) environment.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = DAXEL_APPLICATION;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

/// A user at the keyboard and mouse of the running application.
struct ExplorerUser {
    explicit ExplorerUser(pid_t app) : driver(app) {}
    bool shows(const std::string& name, const std::string& role = {}, double seconds = 20) {
        return desktoptests::eventually([&] { return driver.find(name, role).has_value(); }, seconds);
    }
    /// The full name of the first showing element whose name starts with `prefix`.
    std::optional<std::string> startingWith(const std::string& prefix, double seconds = 20) {
        std::optional<std::string> found;
        desktoptests::eventually([&] { return (found = driver.nameStartingWith(prefix)).has_value(); }, seconds);
        return found;
    }
    bool click(const std::string& name, const std::string& role = {}, double seconds = 20) {
        return desktoptests::eventually([&] { return driver.click(name, role); }, seconds);
    }
    /// Turns the wheel over the detail pane (the window's right half) until the element shows.
    bool wheelUntil(const std::string& name, const std::string& role) {
        return desktoptests::eventually(
            [&] {
                if (driver.find(name, role)) return true;
                if (const auto window = driver.window())
                    driver.wheel(QPoint(window->right() - window->width() / 4, window->center().y()), 2);
                return false;
            },
            20);
    }
    /// Clicks the first showing element whose name starts with `prefix`.
    bool clickStartingWith(const std::string& prefix, const std::string& role = {}) {
        const auto name = startingWith(prefix);
        return name && click(*name, role);
    }
    test::AccessibilityDriver driver;
    test::FakeKeyboard keyboard;
};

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

    const pid_t app = startExplorerApplication(data, log);
    ASSERT_GT(app, 0);
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{app};
    ExplorerUser user(app);
    ASSERT_TRUE(desktoptests::eventually([&] { return logText(log).find("shown, ") != std::string::npos; }, 60))
        << logText(log);

    // 1. A second start hands over to the first, which opens its main window.
    const pid_t second = startExplorerApplication(data, work / "app-second.log");
    int secondStatus = -1;
    ::waitpid(second, &secondStatus, 0);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);
    ASSERT_TRUE(user.shows("Memory", {}, 60)) << logText(log) << user.driver.dump();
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
    ASSERT_TRUE(user.click("Exclude  ⌄", "push button")) << user.driver.dump();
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
