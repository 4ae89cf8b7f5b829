// The application itself on a full desktop over the browsing preset (corvan-daxel-seed-memory),
// its setup seeded as a user leaves it (corvan-daxel-seed-settings), used as a user would through
// the Wiki: a second start opens the main window; Ctrl+8 shows the Wiki with its tab counts;
// typing "al" narrows the list once the pause is over; a row opens its page; a "Connected to" row
// opens that entity's page; "Open in Memory" moves the window to the Memory section on it. Each
// step leaves a screenshot.
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace daxel;
namespace fs = std::filesystem;

namespace {
namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t eight = 9;
}  // namespace key
}  // namespace

TEST(WikiScenarioUnderOpenbox, ctrl8ShowsTheWikiASearchNarrowsItAndPagesLeadOnAndIntoMemory) {
    ASSERT_TRUE(test::enableAccessibility());
    // Capture is off: the pages are the preset's alone.
    const fs::path data = test::scenarioDataFolder("wiki-scenario", "browse"), work = data.parent_path();
    ASSERT_FALSE(data.empty());
    test::RunningApplication app(data, work / "app.log");
    ASSERT_TRUE(app.shown()) << app.output();
    test::ApplicationUser user(app.pid);

    // 1. A second start hands over to the first, which opens its main window.
    EXPECT_TRUE(test::reopen(data, work / "app-second.log")) << test::fileText(work / "app-second.log");
    ASSERT_TRUE(user.shows("Wiki", {}, 60)) << app.output() << user.driver.dump();
    test::saveScreen("wiki-scenario-1-main-window");

    // 2. Ctrl+8 shows the Wiki, its tabs counting the pages of each kind.
    ASSERT_TRUE(user.chordUntilShown({test::evdev::leftCtrl, key::eight}, "Search all pages…")) << user.driver.dump();
    ASSERT_TRUE(user.shows("All pages 13", "push button")) << user.driver.dump();
    EXPECT_TRUE(user.shows("People 3", "push button")) << user.driver.dump();
    EXPECT_TRUE(user.shows("Bea Lindqvist", "push button")) << user.driver.dump();
    test::saveScreen("wiki-scenario-2-tabs");

    // 3. Typing "al" narrows the list to the names it matches once the pause is over.
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            if (!user.driver.click("Search all pages…", "text")) return false;
            user.driver.selectLine();
            user.driver.type("al");
            return user.driver.textOf("Search all pages…", "text") == std::optional<std::string>("al");
        },
        20))
        << user.driver.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return !user.driver.find("Bea Lindqvist", "push button"); }, 20))
        << user.driver.dump();
    EXPECT_TRUE(user.shows("Alma Reyes", "push button")) << user.driver.dump();
    EXPECT_TRUE(user.shows("Albert Kahn", "push button")) << user.driver.dump();
    test::saveScreen("wiki-scenario-3-search");

    // 4. A row opens its page.
    ASSERT_TRUE(user.click("Alma Reyes", "push button"));
    ASSERT_TRUE(user.shows("Open in Memory", "link")) << user.driver.dump();
    ASSERT_TRUE(user.startingWith("Alma leads the Harbour Bridge rollout., ")) << user.driver.dump();
    test::saveScreen("wiki-scenario-4-page");

    // 5. A "Connected to" row opens the page of the entity it names.
    ASSERT_TRUE(user.clickStartingWith("Harbour Bridge, ", "push button")) << user.driver.dump();
    ASSERT_TRUE(user.startingWith("Alma Reyes, ")) << user.driver.dump();
    EXPECT_TRUE(user.startingWith("The deck is due in late March., ")) << user.driver.dump();
    EXPECT_FALSE(user.driver.nameStartingWith("Alma prefers green tea., ").has_value())
        << user.driver.dump();
    test::saveScreen("wiki-scenario-5-connected");

    // 6. "Open in Memory" moves the window to the Memory section on that entity.
    ASSERT_TRUE(user.click("Open in Memory", "link"));
    ASSERT_TRUE(user.shows("Search people, projects, topics")) << user.driver.dump();
    EXPECT_TRUE(user.shows("Connections")) << user.driver.dump();
    EXPECT_TRUE(user.shows("Harbour Bridge", "label")) << user.driver.dump();
    EXPECT_FALSE(user.driver.find("Open in Memory", "link").has_value());
    test::saveScreen("wiki-scenario-6-memory");
}
