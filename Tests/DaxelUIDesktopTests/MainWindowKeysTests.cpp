// The main menu's key equivalents pressed on a real X display: XTest presses the keys into the
// shown main window and each item's command runs. ⌘ is Ctrl and ⌃ is Super, so "Settings…" is
// Ctrl+comma and "Toggle Sidebar" Ctrl+Super+S.
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/FixtureStore.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DaxelUIDesktopTests/XConnection.hpp"
#include "DesktopTestSupport.hpp"

#include <QQuickWindow>
#include <QScreen>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <functional>
#include <map>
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
    int manualsOpened = 0;

    KeyBench() {
        scene = std::make_shared<MainWindowScene>(
            test::services(store, sqlite, std::make_shared<test::IdleAgent>()), nullptr, nullptr, nullptr,
            MainWindowEmbeds{}, std::make_shared<UserDefaultsMainWindowPreferences>(defaults), MainWindowActions{},
            main, scheduler);
        controller = std::make_shared<MainWindowController>(scene, activation, defaults);
        menu = std::make_unique<MainMenuController>(controller, [] {}, [this] {
            ++manualsOpened;
            return true;
        });
        menu->install();
    }
    QQuickWindow& window() { return *controller->window(); }
};

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t leftSuper = 125, comma = 51, s = 31, k = 37, three = 4, bracketLeft = 26, escape = 1, f1 = 59,
                          f10 = 68, slash = 53, letterF = 33, letterE = 18, letterH = 35;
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

namespace {

/// The menu bar's title of the menu `name` and whether its menu is open.
struct MenuTitles {
    QQuickWindow& window;
    QQuickItem* title(const std::string& name) const {
        auto* bar = window.findChild<QObject*>("mainMenuBar");
        const int count = bar ? bar->property("count").toInt() : 0;
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->objectName() == QString::fromStdString("menuTitle." + name)) return item;
        }
        return nullptr;
    }
    bool open(const std::string& name) const {
        QQuickItem* t = title(name);
        auto* menu = t ? t->property("menu").value<QObject*>() : nullptr;
        return menu && menu->property("opened").toBool();
    }
    /// The names of the menus open now.
    std::vector<std::string> opened() const {
        std::vector<std::string> out;
        for (const char* name : {"Daxel", "File", "Edit", "View", "Window", "Help"})
            if (open(name)) out.push_back(name);
        return out;
    }
    bool laidOut() const {
        qreal right = 0;
        for (const char* name : {"Daxel", "File", "Edit", "View", "Window", "Help"}) {
            QQuickItem* t = title(name);
            if (!t || t->width() <= 0 || t->x() < right) return false;
            right = t->x() + t->width();
        }
        return true;
    }
    QPoint centre(const std::string& name) const {
        QQuickItem* t = title(name);
        return t ? t->mapToGlobal(QPointF(t->width() / 2, t->height() / 2)).toPoint() : QPoint();
    }
};

/// The menu bar by clicks, each title opening at its first click after its menu was closed with
/// Escape under the pointer, and by keys (F10, Alt and a title's letter, Escape); Help's items by
/// their keys once the menus are closed, and those keys listed in Keyboard Shortcuts.
void theMenuBarAnswersKeysAndEveryFirstClick() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    using test::evdev::leftCtrl;
    using Opened = std::vector<std::string>;
    KeyBench b;
    b.controller->show(D::dashboard());
    ASSERT_TRUE(test::waitFor([&] { return b.window().isExposed() && b.window().isActive(); }))
        << "the main window never became the active window";
    const MenuTitles menus{b.window()};
    ASSERT_NE(menus.title("Help"), nullptr);
    // The titles stand side by side, each laid out at its width.
    ASSERT_TRUE(test::waitFor([&] { return menus.laidOut(); }));
    test::FakeKeyboard keyboard;
    test::XConnection x;

    // Opened by a click, closed by Escape with the pointer still on the title, opened again by the
    // next single click; a click on the title of the open menu closes it.
    for (const char* name : {"File", "Help"}) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 2; ++round) {
            x.click(menus.centre(name));
            EXPECT_TRUE(test::waitFor([&] { return menus.opened() == Opened{name}; })) << "round " << round;
            if (round == 0) test::saveScreen(QString("main-window-menu-") + name);
            press(keyboard, {key::escape});
            EXPECT_TRUE(test::waitFor([&] { return menus.opened().empty(); })) << "round " << round;
        }
        x.click(menus.centre(name));
        ASSERT_TRUE(test::waitFor([&] { return menus.opened() == Opened{name}; }));
        x.click(menus.centre(name));
        EXPECT_TRUE(test::waitFor([&] { return menus.opened().empty(); })) << "a click on the open menu's title";
        x.move(QPoint(5, 400));
    }

    // By keys: F10 opens the first menu, Alt and a title's letter its menu (also while another is
    // open), Escape closes it and leaves the keyboard to the window.
    struct KeyCase {
        const char* what;
        std::vector<uint16_t> chord;
        Opened opened;
    };
    const KeyCase keys[] = {
        {"F10 opens the first menu", {key::f10}, {"Daxel"}},
        {"Escape closes it", {key::escape}, {}},
        {"F10 again", {key::f10}, {"Daxel"}},
        {"and Escape", {key::escape}, {}},
        {"Alt+F opens the File menu", {test::evdev::leftAlt, key::letterF}, {"File"}},
        {"Escape closes it", {key::escape}, {}},
        {"Alt+H the Help menu", {test::evdev::leftAlt, key::letterH}, {"Help"}},
        {"Alt+E, the Help menu open, the Edit menu instead", {test::evdev::leftAlt, key::letterE}, {"Edit"}},
        {"and Escape again", {key::escape}, {}},
    };
    for (const auto& c : keys) {
        SCOPED_TRACE(c.what);
        press(keyboard, c.chord);
        EXPECT_TRUE(test::waitFor([&] { return menus.opened() == c.opened; })) << menus.opened().size();
    }

    // Help's items by their keys: F1 the manual, Ctrl+/ the list of keys, which names them.
    ASSERT_TRUE(test::waitFor([&] { return b.window().isActive(); }));
    press(keyboard, {key::f1});
    EXPECT_TRUE(test::waitFor([&] { return b.manualsOpened == 1; }));
    press(keyboard, {leftCtrl, key::slash});
    QObject* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        dialog = b.window().findChild<QObject*>("keyboardShortcutsDialog");
        return dialog && dialog->property("opened").toBool();
    }));
    std::map<std::string, std::string> listed;
    for (const QVariant& row : dialog->property("rows").toList())
        listed[row.toMap().value("title").toString().toStdString()] = row.toMap().value("keys").toString().toStdString();
    EXPECT_EQ(listed["Manual"], "F1");
    EXPECT_EQ(listed["Keyboard Shortcuts"], "Ctrl+/");
    EXPECT_EQ(listed["Open the first menu"], "F10");
    const std::pair<const char*, const char*> mnemonics[] = {{"Daxel", "Alt+D"}, {"File", "Alt+F"},   {"Edit", "Alt+E"},
                                                             {"View", "Alt+V"},  {"Window", "Alt+W"}, {"Help", "Alt+H"}};
    for (const auto& [title, keys] : mnemonics)
        EXPECT_EQ(listed[std::string("Open the ") + title + " menu"], keys) << title;
    test::saveScreen("main-window-keyboard-shortcuts");
    QMetaObject::invokeMethod(dialog, "close");
    EXPECT_TRUE(test::waitFor([&] { return !dialog->property("visible").toBool(); }));
}

}  // namespace

TEST(MainWindowKeysUnderOpenbox, theMenuBarAnswersKeysAndEveryFirstClick) { theMenuBarAnswersKeysAndEveryFirstClick(); }
