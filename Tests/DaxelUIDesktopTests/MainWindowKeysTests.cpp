// The main menu's key equivalents pressed on a real X display: XTest presses the keys into the
// shown main window and each item's command runs. ⌘ is Ctrl and ⌃ is Super, so "Settings…" is
// Ctrl+comma and "Toggle Sidebar" Ctrl+Super+S.
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/FixtureStore.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DesktopTestSupport.hpp"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;

namespace {

/// The main window over the fixture store, with its menu installed, shown on the display.
struct KeyBench : test::FixtureStore {
    QtMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<ActivationPolicyController> activation = std::make_shared<ActivationPolicyController>(
        std::make_shared<test::QuietApplication>(), [this](std::function<void()> work) { main.post(std::move(work)); });
    std::shared_ptr<MainWindowScene> scene;
    std::shared_ptr<MainWindowController> controller;
    std::unique_ptr<MainMenuController> menu;

    KeyBench() {
        scene = std::make_shared<MainWindowScene>(
            test::services(store, sqlite, std::make_shared<test::IdleAgent>()), nullptr, nullptr, nullptr,
            MainWindowEmbeds{}, std::make_shared<UserDefaultsMainWindowPreferences>(defaults), MainWindowActions{},
            main, scheduler);
        controller = std::make_shared<MainWindowController>(scene, activation, defaults);
        menu = std::make_unique<MainMenuController>(controller, [] {});
        menu->install();
    }
    QQuickWindow& window() { return *controller->window(); }
};

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t leftSuper = 125, comma = 51, s = 31, k = 37, three = 4, bracketLeft = 26;
}  // namespace key

struct KeyCase {
    const char* item;
    std::vector<uint16_t> chord;
    /// Sets the window up before the press.
    std::function<void(KeyBench&)> before;
    /// Holds once the item's command has run.
    std::function<bool(KeyBench&)> ran;
};

void press(test::FakeKeyboard& keyboard, const std::vector<uint16_t>& chord) {
    for (uint16_t code : chord) keyboard.press(code);
    for (auto it = chord.rbegin(); it != chord.rend(); ++it) keyboard.release(*it);
}

/// Presses each case's keys into the shown window, one after the other, and waits for its command.
void pressEachKeyEquivalent(const char* picture) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    using test::evdev::leftCtrl;
    const std::vector<KeyCase> cases = {
        {"Settings… (Ctrl+,)", {leftCtrl, key::comma}, [](KeyBench& b) { b.controller->show(D::wiki()); },
         [](KeyBench& b) { return *b.scene->model.destination == D::settings(SettingsPane::general); }},
        {"Toggle Sidebar (Ctrl+Super+S)", {leftCtrl, key::leftSuper, key::s}, nullptr,
         [](KeyBench& b) { return b.defaults->boolean("mainWindow.sidebarCollapsed") == true; }},
        {"Toggle Sidebar again (Super+Ctrl+S)", {key::leftSuper, leftCtrl, key::s}, nullptr,
         [](KeyBench& b) { return b.defaults->boolean("mainWindow.sidebarCollapsed") == false; }},
        {"Go to… (Ctrl+K)", {leftCtrl, key::k}, nullptr,
         [](KeyBench& b) { return *b.scene->model.isPaletteVisible; }},
        {"Memory (Ctrl+3)", {leftCtrl, key::three}, [](KeyBench& b) { b.scene->togglePalette(); },
         [](KeyBench& b) { return *b.scene->model.destination == D::memoryList(); }},
        {"Back (Ctrl+[)", {leftCtrl, key::bracketLeft}, nullptr,
         [](KeyBench& b) { return *b.scene->model.destination == D::settings(SettingsPane::general); }},
    };

    KeyBench b;
    b.controller->show(D::dashboard());
    ASSERT_TRUE(test::waitFor([&] { return b.window().isExposed() && b.window().isActive(); }))
        << "the main window never became the active window";
    test::FakeKeyboard keyboard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        if (c.before) c.before(b);
        ASSERT_TRUE(test::waitFor([&] { return b.window().isActive(); }));
        press(keyboard, c.chord);
        EXPECT_TRUE(test::waitFor([&] { return c.ran(b); })) << "the key press did not run " << c.item;
        EXPECT_EQ(keyboard.modifierState() & 0xff, 0) << "a modifier stayed down";
    }
    test::saveScreen(picture);
}

}  // namespace

TEST(MainWindowKeys, eachKeyEquivalentPressedOnTheDisplayRunsItsItem) { pressEachKeyEquivalent("main-window-keys"); }

// With a window manager, which decides focus and may hold chords of its own.
TEST(MainWindowKeysUnderOpenbox, eachKeyEquivalentPressedOnTheDisplayRunsItsItem) {
    pressEachKeyEquivalent("main-window-keys-under-openbox");
}
