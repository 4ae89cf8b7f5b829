// The chord recorder of Settings › Shortcuts on a real X display: XTest presses reach the
// application as a user's would, the recorder takes them while recording, and once the pane is
// gone the keys reach the other controls again.
#include "DaxelUI/MainWindow/Settings/SettingsPaneAdapters.hpp"
#include "DaxelUI/MainWindow/Settings/SettingsSectionAdapter.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DaxelUITests/Settings/SettingsFixture.hpp"
#include "DesktopTestSupport.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;

namespace {

namespace recorderKey {
// evdev codes of a PC keyboard.
inline constexpr uint16_t escape = 1, k = 37, a = 30, b = 48;
}  // namespace recorderKey

struct RecorderBench {
    test::SettingsBench env;
    VirtualScheduler scheduler;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<ActivationPolicyController> activation = std::make_shared<ActivationPolicyController>(
        std::make_shared<test::QuietApplication>(), [](std::function<void()> work) { work(); });
    std::shared_ptr<MainWindowScene> scene;
    std::shared_ptr<MainWindowController> controller;

    RecorderBench() {
        scene = std::make_shared<MainWindowScene>(env.services, env.status, nullptr, nullptr, MainWindowEmbeds{},
                                                  std::make_shared<UserDefaultsMainWindowPreferences>(defaults),
                                                  MainWindowActions{}, env.main, scheduler);
        controller = std::make_shared<MainWindowController>(scene, activation, defaults);
    }
    ~RecorderBench() {
        controller.reset();
        scene.reset();
        env.run();
    }
    QQuickWindow& window() { return *controller->window(); }
    QQuickItem* item(const char* name) { return test::findItem(window().contentItem(), name); }
    QQuickItem* recorderButton(int row) {
        return test::findItem(item(("shortcutRow." + std::to_string(row)).c_str()), "recorderButton");
    }
    /// Waits on the event loop while the settings model's work is taken on its actor.
    bool until(const std::function<bool()>& condition) {
        return test::waitFor([&] {
            env.run();
            return condition();
        });
    }
};

}  // namespace

TEST(ShortcutRecorderOnX11, aClickThenCtrlShiftKStoresTheChordEscapeStoresNothingAndLeavingLetsKeysThrough) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    RecorderBench b;
    b.controller->show(D::settings(SettingsPane::shortcuts));
    ASSERT_TRUE(b.until([&] { return b.window().isExposed() && b.window().isActive() && b.recorderButton(0); }))
        << "the Shortcuts pane never became active";
    test::FakeKeyboard keyboard;

    auto* open = b.recorderButton(0);
    QMetaObject::invokeMethod(open, "clicked");
    ASSERT_TRUE(b.until([&] { return open->property("text").toString() == "Press keys\u2026"; }));
    keyboard.chord({test::evdev::leftCtrl, test::evdev::leftShift, recorderKey::k});
    ASSERT_TRUE(b.until([&] { return b.env.current().shortcuts.togglePanel == KeyboardShortcut{40, 0x300}; }))
        << "Ctrl+Shift+K was not stored as key 40 with 0x300";
    EXPECT_TRUE(b.until([&] { return open->property("text").toString() == "Ctrl+Shift+K"; }));

    const auto before = b.env.current().shortcuts;
    auto* capture = b.recorderButton(1);
    QMetaObject::invokeMethod(capture, "clicked");
    ASSERT_TRUE(b.until([&] { return capture->property("text").toString() == "Press keys\u2026"; }));
    keyboard.tap(recorderKey::escape);
    ASSERT_TRUE(b.until([&] { return capture->property("text").toString() != "Press keys\u2026"; }));
    EXPECT_EQ(b.env.current().shortcuts, before) << "Escape stores nothing";

    // Recording, then the pane closes: the keys typed next reach a text field.
    auto* window = b.recorderButton(2);
    QMetaObject::invokeMethod(window, "clicked");
    ASSERT_TRUE(b.until([&] { return window->property("text").toString() == "Press keys\u2026"; }));
    b.window().grabWindow().save(QString::fromStdString(test::outputDir() + "/settings-shortcuts-recording-on-x11.png"));
    b.scene->model.navigate(D::settings(SettingsPane::general));
    ASSERT_TRUE(b.until([&] { return b.item("general.name") != nullptr; }));
    b.item("general.name")->forceActiveFocus();
    keyboard.tap(recorderKey::a);
    keyboard.tap(recorderKey::b);
    EXPECT_TRUE(b.until([&] { return b.item("general.name")->property("text").toString() == "ab"; }))
        << "keys did not reach the field after the recording pane closed";
    EXPECT_EQ(b.env.current().shortcuts, before);
}
