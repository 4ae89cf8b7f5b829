#include "DaxelPlatform/HotKeys/Linux/X11HotKeySystem.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/Input/GlobalHotKeyCenter.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"

#include "DesktopTestSupport.hpp"

#include <QLabel>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <vector>

using namespace daxel;
using namespace daxel::ui;
using namespace daxel::CarbonModifier;
using Action = GlobalHotKeyCenter::Action;

namespace {

ShortcutSettings defaultShortcuts() { return AppSettings::defaults().shortcuts; }
/// The defaults with the panel on Alt+Space, as settings stored with that chord have them.
ShortcutSettings withAltSpace() {
    auto s = defaultShortcuts();
    s.togglePanel = KeyboardShortcut::defaultToggle();
    return s;
}

}  // namespace

struct X11HotKeys : ::testing::Test {
    QtMainActor main;
    X11HotKeySystem system{[this](std::function<void()> work) { main.post(std::move(work)); }};
    GlobalHotKeyCenter center{system};
    std::vector<Action> fired;
    test::FakeKeyboard keyboard;

    HotKeyRegistration::Outcome apply(const ShortcutSettings& settings,
                                      const std::optional<ShortcutSettings>& previous = std::nullopt) {
        return HotKeyRegistration::apply(
            settings, previous,
            [this](const std::optional<KeyboardShortcut>& chord, Action action) {
                return center.registerShortcut(chord, action, [this, action] { fired.push_back(action); });
            },
            [](const KeyboardShortcut&) { return false; });
    }
};

TEST_F(X11HotKeys, defaultsRegisterAndCtrlAltSpaceFiresThePanelHandler) {
    auto settings = defaultShortcuts();
    settings.openMainWindowEnabled = true;
    auto outcome = apply(settings);
    EXPECT_EQ(outcome.registered, settings);
    EXPECT_TRUE(outcome.notices.empty());

    keyboard.chord({test::evdev::leftCtrl, test::evdev::leftAlt, test::evdev::space});
    ASSERT_TRUE(test::waitFor([&] { return fired.size() == 1; }));
    EXPECT_EQ(fired.back(), Action::togglePanel);

    // Num Lock on: the press still reaches the handler.
    keyboard.tap(test::evdev::numLock);
    ASSERT_NE(keyboard.modifierState() & XCB_MOD_MASK_2, 0);
    keyboard.chord({test::evdev::leftCtrl, test::evdev::leftAlt, test::evdev::space});
    ASSERT_TRUE(test::waitFor([&] { return fired.size() == 2; }));
    keyboard.chord({test::evdev::leftAlt, test::evdev::leftShift, test::evdev::d});
    ASSERT_TRUE(test::waitFor([&] { return fired.size() == 3; }));
    EXPECT_EQ(fired.back(), Action::openMainWindow);
    keyboard.tap(test::evdev::numLock);
    EXPECT_EQ(keyboard.modifierState() & XCB_MOD_MASK_2, 0);

    QLabel label(QString::fromStdString("Hot-key presses handled: " + std::to_string(fired.size()) + " (panel " +
                                        ShortcutFormatter::displayString(settings.togglePanel) + " twice, main window " +
                                        ShortcutFormatter::displayString(settings.openMainWindow) + ")"));
    label.resize(420, 80);
    label.show();
    ASSERT_TRUE(test::waitFor([&] { return label.isVisible(); }));
    test::saveScreen("x11-hot-keys-fired");
}

TEST_F(X11HotKeys, aChordAnotherClientHoldsIsRefusedWithTheNotice) {
    // Another X client (a connection of its own) holds Alt+Space.
    X11HotKeySystem other([](std::function<void()>) {});
    ASSERT_TRUE(other.registerHotKey(49, option, {fourCharCode("OTHR"), 1}));

    auto outcome = apply(withAltSpace());
    EXPECT_EQ(outcome.notices,
              std::vector<std::string>{"Alt+Space is reserved by another app. Choose a different shortcut in Settings."});
    EXPECT_FALSE(center.isRegistered(Action::togglePanel));

    // With a previous chord the panel keeps working on it.
    auto previous = defaultShortcuts();
    previous.togglePanel = {35, command | option};
    ASSERT_TRUE(apply(previous).notices.empty());
    outcome = apply(withAltSpace(), previous);
    EXPECT_EQ(outcome.notices, std::vector<std::string>{
                                   "Alt+Space is reserved by another app, so Daxel still opens with Ctrl+Alt+P."});
    EXPECT_EQ(outcome.registered.togglePanel, previous.togglePanel);
}

TEST_F(X11HotKeys, aFillFieldRegistrantGetsOnlyItsOwnPresses) {
    ASSERT_TRUE(apply(defaultShortcuts()).notices.empty());
    const HotKeyID fill{fourCharCode("ZQFA"), 1};
    std::vector<HotKeyID> fillPresses;
    system.installHandler([&](HotKeyID id) {
        if (id.signature != fill.signature) return false;
        fillPresses.push_back(id);
        return true;
    });
    const KeyboardShortcut ctrlAltM{46, command | option};
    ASSERT_TRUE(system.registerHotKey(ctrlAltM.keyCode, ctrlAltM.modifiers, fill));
    // The chord it holds is refused to the centre.
    EXPECT_FALSE(center.registerShortcut(ctrlAltM, Action::toggleCapture, [] {}));

    keyboard.chord({test::evdev::leftCtrl, test::evdev::leftAlt, test::evdev::m});
    keyboard.chord({test::evdev::leftCtrl, test::evdev::leftAlt, test::evdev::space});
    ASSERT_TRUE(test::waitFor([&] { return fillPresses.size() == 1 && fired.size() == 1; }));
    EXPECT_EQ(fired, std::vector{Action::togglePanel});
}

TEST_F(X11HotKeys, aHeldChordFiresOnce) {
    ASSERT_TRUE(apply(defaultShortcuts()).notices.empty());
    // Held past the server's repeat delay, the key repeats; the hot key does not.
    keyboard.press(test::evdev::leftCtrl);
    keyboard.press(test::evdev::leftAlt);
    keyboard.press(test::evdev::space);
    test::waitFor([] { return false; }, std::chrono::milliseconds(1500));
    keyboard.release(test::evdev::space);
    keyboard.release(test::evdev::leftAlt);
    keyboard.release(test::evdev::leftCtrl);
    keyboard.chord({test::evdev::leftCtrl, test::evdev::leftAlt, test::evdev::space});
    ASSERT_TRUE(test::waitFor([&] { return fired.size() >= 2; }));
    test::waitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(X11HotKeys, aDroppedSystemGivesItsGrabsBack) {
    {
        X11HotKeySystem first([](std::function<void()>) {});
        ASSERT_TRUE(first.registerHotKey(2, option | shift, {GlobalHotKeyCenter::signature, 3}));
        EXPECT_FALSE(system.registerHotKey(2, option | shift, {GlobalHotKeyCenter::signature, 3}));
    }
    EXPECT_TRUE(system.registerHotKey(2, option | shift, {GlobalHotKeyCenter::signature, 3}));
}

// On the desktop of with-desktop.sh the window manager, openbox, binds Alt+Space to its window
// menu, as it does for everyone who keeps its default keys.
struct X11HotKeysUnderOpenbox : X11HotKeys {};

TEST_F(X11HotKeysUnderOpenbox, theWindowManagersChordIsRefusedAndTheOthersStillWork) {
    auto settings = withAltSpace();
    settings.openMainWindowEnabled = true;
    auto outcome = apply(settings);
    EXPECT_EQ(outcome.notices,
              std::vector<std::string>{"Alt+Space is reserved by another app. Choose a different shortcut in Settings."});
    EXPECT_FALSE(center.isRegistered(Action::togglePanel));
    keyboard.chord({test::evdev::leftAlt, test::evdev::leftShift, test::evdev::d});
    ASSERT_TRUE(test::waitFor([&] { return !fired.empty(); }));
    EXPECT_EQ(fired, std::vector{Action::openMainWindow});
}

// The default chords are free under openbox: all are grabbed, with no notice, and the panel's
// Ctrl+Alt+Space reaches it.
TEST_F(X11HotKeysUnderOpenbox, theDefaultsAreAllGrabbed) {
    auto settings = defaultShortcuts();
    settings.openMainWindowEnabled = true;
    auto outcome = apply(settings);
    EXPECT_TRUE(outcome.notices.empty()) << outcome.notices.front();
    EXPECT_EQ(outcome.registered, settings);
    keyboard.chord({test::evdev::leftCtrl, test::evdev::leftAlt, test::evdev::space});
    ASSERT_TRUE(test::waitFor([&] { return !fired.empty(); }));
    EXPECT_EQ(fired, std::vector{Action::togglePanel});
}
