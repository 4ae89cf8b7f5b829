// The Menu key as the dictation key, over mousepad, a text editor nobody here wrote: the key tap
// that takes the key hears its press and release while mousepad opens no context menu (without
// the tap it does, as every GTK text view does on Menu), and text typed after the press lands in
// mousepad's document.

#include "DaxelPlatform/Desktop/Linux/XInputKeyTap.hpp"
#include "DaxelPlatform/Keys/ModifierKeys.hpp"
#include "DesktopTests/LiveInserter.hpp"
#include "DesktopTests/OtherPrograms.hpp"

#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <mutex>

namespace {

using namespace daxel;
using namespace daxel::insertion;
using namespace daxel::desktoptests;

constexpr uint16_t menuMacCode = 63;
constexpr uint8_t menuXKeycode = 127 + 8;
constexpr uint8_t escapeXKeycode = 1 + 8;

void tap(uint8_t keycode) {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_test_fake_input(x, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(x, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    xcb_disconnect(x);
}

TEST(LinuxDesktopMenuKey, TakenByTheTapItOpensNoMenuInMousepadAndTextTypedAfterItLands) {
    ASSERT_EQ(std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                          "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null"),
              0);
    Program editor({"mousepad", "--disable-server"});
    ASSERT_GT(editor.pid(), 0);
    Accessible app;
    std::vector<Accessible> views;
    ASSERT_TRUE(eventually([&] {
        if (!app) app = applicationOf(editor.pid());
        if (!app) return false;
        views.clear();
        collect(app.get(), ATSPI_ROLE_TEXT, views);
        return !views.empty();
    }, 30)) << "mousepad's text view never showed";
    grabFocus(views.front().get());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int before = unmanagedWindowsShown();

    // Without the tap the key is mousepad's: its text view opens its context menu.
    tap(menuXKeycode);
    EXPECT_TRUE(eventually([&] { return unmanagedWindowsShown() > before; }, 5)) << "mousepad showed no menu on Menu";
    saveScreen("menu-key-mousepad-without-the-tap");
    tap(escapeXKeycode);
    ASSERT_TRUE(eventually([&] { return unmanagedWindowsShown() == before; }, 5));

    // With the tap taking the key, the tap hears it and mousepad never does.
    desktop::XInputKeyTap keys;
    std::mutex mutex;
    std::vector<desktop::KeyTapEvent> heard;
    keys.setTakenKey(menuMacCode);
    ASSERT_TRUE(keys.install([&](const desktop::KeyTapEvent& e) {
        std::lock_guard lock(mutex);
        heard.push_back(e);
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tap(menuXKeycode);
    using F = desktop::KeyTapEventType;
    const std::vector<desktop::KeyTapEvent> pressAndRelease{{F::flagsChanged, menuMacCode, desktop::ModifierFlag::secondaryFn},
                                                           {F::flagsChanged, menuMacCode, 0}};
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return heard == pressAndRelease;
    }, 5)) << [&] {
        std::lock_guard lock(mutex);
        std::string seen;
        for (const auto& e : heard)
            seen += std::to_string(static_cast<int>(e.type)) + " " + std::to_string(e.keyCode) + " " + std::to_string(e.flags) + "; ";
        return seen;
    }();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(unmanagedWindowsShown(), before) << "a menu opened for a key the tap had taken";

    // What dictation types once the key is up goes into the document.
    LiveInserter live;
    std::optional<InsertionTarget> target;
    ASSERT_TRUE(eventually([&] {
        target = live.inserter->captureTarget();
        return target && target->app.processID == editor.pid() && target->isEditable;
    })) << "mousepad's document was never the target";
    const auto outcome = live.insert("Hello from the Menu key. ", *target, InsertionPlacement::atCaret,
                                     InsertionAuthorization::Trigger::dictation);
    EXPECT_TRUE(outcome == InsertionOutcome::insertedViaAccessibility() ||
                outcome == InsertionOutcome::pastedViaClipboard(true))
        << live.lastSteps();
    EXPECT_TRUE(eventually([&] { return textOf(views.front().get()).find("Hello from the Menu key.") != std::string::npos; }, 5))
        << textOf(views.front().get());
    EXPECT_EQ(unmanagedWindowsShown(), before);
    saveScreen("menu-key-mousepad-typed");
    keys.setTakenKey(std::nullopt);
    keys.remove();
}

}  // namespace
