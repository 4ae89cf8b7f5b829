// The main window's menu bar after the panel's own menu: the application itself with its main
// window at the screen's corner; the panel opened by its shortcut (Ctrl+Alt+Space), its sections
// menu opened by a secondary click and closed with Escape, the panel closed with Escape, and then
// one click on the main window's File opens File, round after round.
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <QRect>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

using namespace daxel;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t escape = 1;

}  // namespace

TEST(PanelMenusScenarioUnderOpenbox, aSingleClickOnFileOpensItAfterThePanelsMenuAndThePanelClosed) {
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path work = test::seededWorkFolder("panel-menus-scenario");
    ASSERT_FALSE(work.empty());
    const fs::path data = work / "data", log = work / "app.log";
    // The main window at the screen's corner, clear of the panel at the top centre.
    fs::create_directories(work / "config" / "Corvanelle Daxel");
    std::ofstream(work / "config" / "Corvanelle Daxel" / "user-defaults.json")
        << R"({"CorvanelleDaxel.Main":{"height":600,"width":800,"x":0,"y":0}})";
    const std::map<std::string, std::string> environment{{"XDG_CONFIG_HOME", (work / "config").string()}};
    const pid_t app = test::startApplication(data, log, environment);
    ASSERT_GT(app, 0);
    struct Stop {
        pid_t pid;
        ~Stop() { test::stopProgram(pid); }
    } stopAtEnd{app};
    test::ApplicationUser user(app);
    ASSERT_TRUE(desktoptests::eventually([&] { return test::fileText(log).find("shown, ") != std::string::npos; }, 60))
        << test::fileText(log);
    ASSERT_TRUE(test::reopen(data, work / "app-second.log")) << test::fileText(work / "app-second.log");
    ASSERT_TRUE(user.shows("File", "menu item", 60)) << user.driver.dump();

    int missed = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(user.chordUntilShown({test::evdev::leftCtrl, test::evdev::leftAlt, test::evdev::space}, "Message Daxel", 30))
            << user.driver.dump();
        // The button where it stands once the opening panel has grown (two readings agree).
        std::optional<QRect> button;
        ASSERT_TRUE(desktoptests::eventually(
            [&] {
                const auto before = user.driver.find("Open Daxel", "push button");
                QThread::msleep(200);
                button = user.driver.find("Open Daxel", "push button");
                return button && before == button;
            },
            20))
            << user.driver.dump();
        test::FakePointer pointer;
        pointer.moveTo(button->center().x(), button->center().y());
        pointer.click(3);
        if (!user.shows("Dashboard", "menu item", 10)) test::saveScreen(QString("panel-menus-scenario-no-menu-%1").arg(round));
        ASSERT_TRUE(user.driver.find("Dashboard", "menu item")) << user.driver.dump();
        user.keyboard.tap(escape);  // the menu
        ASSERT_TRUE(desktoptests::eventually([&] { return !user.driver.find("Dashboard", "menu item").has_value(); }, 10))
            << user.driver.dump();
        ASSERT_TRUE(desktoptests::eventually(
            [&] {
                user.keyboard.tap(escape);  // the panel
                return desktoptests::eventually([&] { return !user.driver.find("Message Daxel").has_value(); }, 1);
            },
            20))
            << user.driver.dump();
        // One click.
        ASSERT_TRUE(user.driver.click("File", "menu item")) << user.driver.dump();
        if (!desktoptests::eventually([&] { return user.driver.find("Open Chat in Window").has_value(); }, 5)) {
            ++missed;
            test::saveScreen(QString("panel-menus-scenario-missed-%1").arg(round));
            ASSERT_TRUE(user.click("File", "menu item") &&
                        desktoptests::eventually([&] { return user.driver.find("Open Chat in Window").has_value(); }, 5))
                << user.driver.dump();
        }
        user.keyboard.tap(escape);
        ASSERT_TRUE(desktoptests::eventually([&] { return !user.driver.find("Open Chat in Window").has_value(); }, 10))
            << user.driver.dump();
    }
    EXPECT_EQ(missed, 0) << "rounds whose first click on File opened nothing";
}
