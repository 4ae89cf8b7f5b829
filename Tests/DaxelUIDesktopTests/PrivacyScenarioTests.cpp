// The application itself on a full desktop, used as a user would through Privacy & Data: it
// captures a fixture window, the fixture is then excluded from "Running Apps" with its history,
// a website typed in full is kept by its host, a retention is chosen, and the data-flow log is
// empty because the local provider was never asked. Each step leaves a screenshot.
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
#include <regex>

using namespace daxel;
using test::startApplication;
namespace fs = std::filesystem;

namespace {

/// The captures of one application in the data folder's database (-1 while it cannot be read).
int64_t capturesOf(const fs::path& database, const std::string& bundleID) {
    sqlite3* db = nullptr;
    int64_t count = -1;
    const std::string uri = "file:" + database.string() + "?mode=ro";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM source_records WHERE app_bundle_id = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, bundleID.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(PrivacyScenarioUnderOpenbox, theCapturedFixtureIsExcludedWithItsHistoryAndEachChoiceIsStored) {
    ASSERT_EQ(std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                          "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null"),
              0);
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(dataHome);
    fs::create_directories(fs::path(dataHome) / "applications");
    std::ofstream(fs::path(dataHome) / "applications" / "org.example.Notes.desktop")
        << "[Desktop Entry]\nType=Application\nName=Field Notes\n";

    const fs::path work = fs::path(test::outputDir()) / "privacy-scenario";
    fs::remove_all(work);
    const fs::path data = work / "data", log = work / "app.log";
    fs::create_directories(data);
    JSONSettingsStore(data / "settings.json").update([](AppSettings& s) {
        s.hasCompletedOnboarding = true;
        s.capture.isEnabled = true;
        s.capture.minimumInterval = 1;
        s.dictation.isEnabled = false;
    });
    const auto stored = [&] { return JSONSettingsStore(data / "settings.json").current(); };

    desktoptests::FixtureApp notes("org.example.Notes", "Quarterly notes");
    ASSERT_EQ(notes.send("present"), "ok");
    const pid_t app = startApplication(data, log);
    ASSERT_GT(app, 0);
    const auto stop = [&] {
        ::kill(app, SIGTERM);
        ::waitpid(app, nullptr, 0);
    };

    // 1. Capture reads the fixture window into the database.
    const bool captured =
        desktoptests::eventually([&] { return capturesOf(data / "daxel.sqlite", "org.example.Notes") > 0; }, 120);
    EXPECT_TRUE(captured) << readAll(log);
    if (!captured) return stop();

    // 2. A second start brings the main window; Privacy & Data opens on its Capture pane.
    const pid_t second = startApplication(data, log);
    int secondStatus = -1;
    ::waitpid(second, &secondStatus, 0);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);
    test::AccessibilityDriver user(app);
    ASSERT_TRUE(desktoptests::eventually([&] { return user.click("Privacy & Data"); }, 60)) << readAll(log);
    ASSERT_TRUE(desktoptests::eventually([&] { return user.click("Capture", "push button"); }, 20)) << user.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return user.find("Running Apps").has_value(); }, 20)) << user.dump();
    test::saveScreen("privacy-scenario-1-capture-pane");

    // 3. The fixture, by its desktop entry's name, is excluded with what was captured from it.
    ASSERT_TRUE(user.click("Running Apps")) << user.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return user.find("Field Notes", "menu item").has_value(); }, 20)) << user.dump();
    test::saveScreen("privacy-scenario-2-running-apps");
    ASSERT_TRUE(user.click("Field Notes", "menu item"));
    std::optional<std::string> said;
    EXPECT_TRUE(desktoptests::eventually([&] { return (said = user.nameStartingWith("Deleted ")).has_value(); }, 30));
    EXPECT_TRUE(std::regex_match(said.value_or(""), std::regex("Deleted [1-9][0-9]* captures?\\..*"))) << *said;
    test::saveScreen("privacy-scenario-3-excluded");
    EXPECT_EQ(capturesOf(data / "daxel.sqlite", "org.example.Notes"), 0);
    EXPECT_TRUE(stored().capture.excludedBundleIDs.contains("org.example.Notes"));

    // 4. A website typed as an address is kept by its host.
    ASSERT_TRUE(desktoptests::eventually([&] { return user.scrollDown("Excluded Apps", 15) && user.find("Website", "text"); }, 20))
        << user.dump();
    // A key pressed while the click's focus is still on its way (the pane may still glide from
    // the wheel) lands elsewhere: the address is typed again, over what the field holds, until
    // the field reads it.
    const std::string address = "HTTPS://WWW.Mail.Example.com/inbox";
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            if (!user.click("Website", "text")) return false;
            user.selectLine();
            user.type(address);
            return user.textOf("Website", "text") == address;
        },
        20))
        << user.dump();
    user.pressReturn();
    EXPECT_TRUE(desktoptests::eventually([&] { return stored().capture.excludedHosts.contains("mail.example.com"); }, 20));
    test::saveScreen("privacy-scenario-4-website");

    // 5. Permissions: "1 year" keeps raw captures for 365 days.
    ASSERT_TRUE(user.click("Permissions", "push button")) << user.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return user.click("Keep raw captures", "combo box"); }, 20)) << user.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return user.find("1 year", "menu item").has_value(); }, 20)) << user.dump();
    test::saveScreen("privacy-scenario-5-retention");
    ASSERT_TRUE(user.click("1 year", "menu item"));
    EXPECT_TRUE(desktoptests::eventually([&] { return stored().privacy.sourceRetentionDays == 365; }, 20));

    // 6. Data Flow: nothing went to a model provider.
    ASSERT_TRUE(user.click("Data Flow", "push button")) << user.dump();
    EXPECT_TRUE(desktoptests::eventually(
        [&] { return user.nameStartingWith("Nothing has been sent to a model provider.").has_value(); }, 20))
        << user.dump();
    EXPECT_TRUE(user.find("0 requests").has_value());
    test::saveScreen("privacy-scenario-6-data-flow");
    stop();
}
