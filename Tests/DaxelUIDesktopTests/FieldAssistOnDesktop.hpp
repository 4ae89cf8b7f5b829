// The fixture of Rader Ivadev's tests on the full desktop (Xvfb, openbox, the accessibility bus):
// the real field focus tracker on LinuxDesktop, the coordinator with a fill that waits to be
// released, the overlay over the desktop's panels, recorded announcements and sounds, and an X
// connection of its own for XTest input and reading windows back.
#pragma once

#include "DaxelCapture/DaxelCapture.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/AppKit/AtspiAnnouncer.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"
#include "DaxelUI/FieldAssist/AppKit/QtFieldAssistPanelHost.hpp"
#include "DaxelUI/FieldAssist/FieldAssistController.hpp"
#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"
#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace daxel::test {

using namespace daxel::ui;

/// Records each announcement and sends it on the accessibility bus as the application does.
class RecordedAtspiAnnouncer final : public desktop::AccessibilityAnnouncer {
public:
    explicit RecordedAtspiAnnouncer(std::shared_ptr<desktop::RecordingAnnouncer> recording)
        : recording_(std::move(recording)) {}
    void announce(const std::string& text, int priority) override {
        recording_->announce(text, priority);
        bus_.announce(text, priority);
    }

private:
    std::shared_ptr<desktop::RecordingAnnouncer> recording_;
    AtspiAnnouncer bus_;
};

/// What the field-assist controller runs on over the live desktop: the given hot keys, the
/// desktop, a scripted clipboard, the sounds and announcements recorded, the Qt panels.
inline FieldAssistPlatform platformOnDesktop(QtMainActor& main, SystemScheduler& scheduler, HotKeySystem& hotKeys,
                                             std::shared_ptr<desktop::LinuxDesktop> desktop,
                                             platform::RecordingSounds& sounds,
                                             std::shared_ptr<desktop::RecordingAnnouncer> announcer) {
    return FieldAssistPlatform{main,
                               scheduler,
                               hotKeys,
                               std::move(desktop),
                               std::make_shared<desktop::ScriptedPasteboard>(),
                               sounds,
                               std::move(announcer),
                               std::make_shared<QtFieldAssistPanelHost>(main, scheduler,
                                                                        std::make_shared<AccessibilityPreferences>())};
}

class FieldAssistOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // As the application does at launch, the redactor's scan is compiled before a field is
        // read (see TrackerOnDesktop).
        CredentialRedactor::shared();
        FieldAssistViewTime::install(main, scheduler);
        std::filesystem::create_directories(folder);
        desktop = std::make_shared<desktop::LinuxDesktop>();
        desktop->promptForTrust();
        DaxelCaptureModule::installDesktop(desktop);
        auto store = std::make_shared<JSONSettingsStore>(folder / "settings.json");
        tracker = DaxelCaptureModule::makeFieldFocusTracker(store);
        coordinator = std::make_shared<FieldAssistCoordinator>(main, scheduler, tracker, fills, store,
                                                               std::make_shared<SystemWallClock>());
        host = std::make_shared<QtFieldAssistPanelHost>(main, scheduler, std::make_shared<AccessibilityPreferences>());
        overlay = std::make_shared<FieldAssistOverlay>(main, scheduler, coordinator, host, desktop,
                                                      std::make_shared<RecordedAtspiAnnouncer>(announcer), sounds);
        coordinator->setSurface(overlay);
        overlay->start();
        bool started = false;
        coordinator->start([&] { started = true; });
        ASSERT_TRUE(test::waitFor([&] { return started; }));
        x = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(x));
        root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    }
    void TearDown() override {
        fills->release(FieldFillOutcome::failed(FieldFillFailure::cancelled()));
        overlay->stop();
        bool stopped = false;
        coordinator->stop([&] { stopped = true; });
        test::waitFor([&] { return stopped; });
        coordinator.reset();
        overlay.reset();
        host.reset();
        tracker.reset();
        DaxelCaptureModule::installDesktop(nullptr);
        if (x) xcb_disconnect(x);
        FieldAssistViewTime::uninstall();
        std::filesystem::remove_all(folder);
    }

    /// The focused field's button, on screen, in X root coordinates.
    QRect buttonOnScreen() {
        if (!host->buttonPanel() || !host->buttonPanel()->isVisible() || !overlay->currentLayout()) return {};
        return QtFieldAssistPanelHost::toRoot(overlay->currentLayout()->button, host->primaryScreenHeight());
    }
    void pointerTo(QPoint at) {
        xcb_test_fake_input(x, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()), 0);
        xcb_flush(x);
    }
    void clickAt(QPoint at) {
        pointerTo(at);
        xcb_test_fake_input(x, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(x, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(x);
    }
    /// A press and release of `button` (1 primary, 3 secondary) at a root point, with Alt held
    /// around it when asked.
    void pressAt(QPoint at, uint8_t button, bool withAlt = false) {
        constexpr uint8_t altKeycode = 64;
        pointerTo(at);
        if (withAlt) xcb_test_fake_input(x, XCB_KEY_PRESS, altKeycode, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(x, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(x, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root, 0, 0, 0);
        if (withAlt) xcb_test_fake_input(x, XCB_KEY_RELEASE, altKeycode, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(x);
    }
    /// The fixture is the active application and the popover does not hold the X input focus.
    bool fixtureHasFocus(const desktoptests::FixtureApp& app) {
        auto front = desktop->frontmostApplication();
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
            xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr), &std::free);
        const bool popoverHasIt = host->popoverPanel() && focus &&
                                  focus->focus == static_cast<xcb_window_t>(host->popoverPanel()->winId());
        return front && front->processID == app.pid() && !popoverHasIt;
    }
    /// Brings the fixture forward with its email field focused, and waits for the button.
    void focusEmail(desktoptests::FixtureApp& app) {
        ASSERT_EQ(app.send("present"), "ok");
        ASSERT_EQ(app.send("focus email"), "ok");
        ASSERT_TRUE(test::waitFor([&] { return !buttonOnScreen().isEmpty(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(test::waitFor([&] { return overlay->model().isShown(); }));
    }

    QtMainActor main;
    SystemScheduler scheduler;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("daxel-field-assist-desktop-" + std::to_string(::getpid()));
    std::shared_ptr<desktop::LinuxDesktop> desktop;
    std::shared_ptr<AXFieldFocusTracker> tracker;
    std::shared_ptr<fieldassist_test::BlockingFillService> fills = std::make_shared<fieldassist_test::BlockingFillService>();
    std::shared_ptr<desktop::RecordingAnnouncer> announcer = std::make_shared<desktop::RecordingAnnouncer>();
    platform::RecordingSounds sounds;
    std::shared_ptr<FieldAssistCoordinator> coordinator;
    std::shared_ptr<QtFieldAssistPanelHost> host;
    std::shared_ptr<FieldAssistOverlay> overlay;
    xcb_connection_t* x = nullptr;
    xcb_window_t root = 0;
};


}  // namespace daxel::test
