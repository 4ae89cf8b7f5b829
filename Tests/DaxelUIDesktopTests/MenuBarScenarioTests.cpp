// The application's main window on a full desktop, its menu bar as a screen reader meets it: each
// title is a menu item of the bar on the accessibility bus (not a menu bar of its own), its press
// action opens its menu, Alt and the title's letter open it from the keyboard, and F10 opens the
// first; Escape closes them. Each item with a key draws it and gives it as its description, as
// the desktop's menus do. The accessibility bridge is on, as with a screen reader: it holds key
// events and sends them on late, so a menu opened ahead of them would meet its own Alt press.
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace daxel;
namespace keys = test::evdev;

TEST(MenuBarScenarioUnderOpenbox, eachTitleIsAMenuItemOfTheBarOnTheBusAndOpensItsMenu) {
    ASSERT_TRUE(test::enableAccessibility());
    const std::filesystem::path work = test::seededWorkFolder("menu-bar-scenario");
    ASSERT_FALSE(work.empty());
    const std::filesystem::path data = work / "data";
    test::RunningApplication app(data, work / "app.log");
    ASSERT_TRUE(app.shown()) << app.output();
    ASSERT_TRUE(test::reopen(data, work / "app-second.log")) << test::fileText(work / "app-second.log");
    test::ApplicationUser user(app.pid);
    // A click in the window's sidebar gives it the keyboard, as a user's would.
    ASSERT_TRUE(user.click("Dashboard", "list item", 60)) << user.driver.dump();

    struct Case {
        const char* title;
        const char* item;  ///< one of the menu's items, found nowhere else
        uint16_t letter;   ///< the evdev code of the title's mnemonic
        const char* keyed; ///< an item of the menu with a key, and the key
        const char* key;
    };
    const Case cases[] = {
        {"Daxel", "Quit", 32 /* D */, "Quit", "Ctrl+Q"},
        {"File", "Open Chat in Window", 33 /* F */, "Open Chat in Window", "Ctrl+Shift+O"},
        {"Edit", "Select All", 18 /* E */, "Select All", "Ctrl+A"},
        {"View", "Toggle Sidebar", 47 /* V */, "Dashboard", "Ctrl+1"},
        {"Window", "Minimize", 17 /* W */, "Minimize", "Ctrl+M"},
        {"Help", "Keyboard Shortcuts", 35 /* H */, "Manual", "F1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_TRUE(user.shows(c.title, "menu item", 5)) << user.driver.dump();
        EXPECT_FALSE(user.driver.find(c.title, "menu bar").has_value()) << "a title with the bar's own role";
        // A screen reader opens the menu by the title's action.
        ASSERT_TRUE(desktoptests::eventually(
            [&] {
                return user.driver.act(c.title, "menu item", "Press") &&
                       desktoptests::eventually([&] { return user.driver.find(c.item, "menu item").has_value(); }, 2);
            },
            20))
            << user.driver.dump();
        EXPECT_EQ(user.driver.descriptionOf(c.keyed, "menu item").value_or("(none)"), c.key) << c.keyed;
        test::saveScreen(QString("menu-bar-scenario-") + c.title);
        user.keyboard.tap(keys::escape);
        EXPECT_TRUE(desktoptests::eventually([&] { return !user.driver.find(c.item, "menu item").has_value(); }, 10))
            << user.driver.dump();
        // Alt and the title's letter open it too, and it stays open.
        ASSERT_TRUE(desktoptests::eventually(
            [&] {
                user.keyboard.chord({keys::leftAlt, c.letter});
                return desktoptests::eventually([&] { return user.driver.find(c.item, "menu item").has_value(); }, 2);
            },
            20))
            << user.driver.dump();
        EXPECT_TRUE(user.shows(c.item, "menu item", 1)) << "the menu closed again";
        user.keyboard.tap(keys::escape);
        EXPECT_TRUE(desktoptests::eventually([&] { return !user.driver.find(c.item, "menu item").has_value(); }, 10))
            << user.driver.dump();
    }

    // F10 opens the first menu.
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            user.keyboard.tap(keys::f10);
            return desktoptests::eventually([&] { return user.driver.find("Quit", "menu item").has_value(); }, 2);
        },
        20))
        << user.driver.dump();
    user.keyboard.tap(keys::escape);
    EXPECT_TRUE(desktoptests::eventually([&] { return !user.driver.find("Quit", "menu item").has_value(); }, 10))
        << user.driver.dump();
}
