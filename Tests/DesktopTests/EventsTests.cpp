// The Linux desktop's system events on a live desktop: activations of the fixture program with
// their identities, sleep and wake from logind, lock from the session and the screen saver, the
// power profile, and wheel clicks through XTest.

#include "DaxelCapture/Accessibility/AccessibilitySystem.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using namespace daxel;
using namespace daxel::desktoptests;

/// Takes events from a stream until one matches or the time is up.
template <class T, class F>
std::optional<T> waitFor(AsyncStream<T>& stream, F&& matches, double seconds = 60) {
    std::stop_source stop;
    std::jthread timer([&stop, seconds](std::stop_token token) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!token.stop_requested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    while (auto value = stream.next(stop.get_token()))
        if (matches(*value)) return value;
    return std::nullopt;
}

class LinuxDesktopEvents : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = std::make_shared<desktop::LinuxDesktop>();
        ASSERT_TRUE(desktop_->hasDisplay());
        system_ = std::make_shared<SystemAccessibility>(desktop_);
    }
    std::shared_ptr<desktop::LinuxDesktop> desktop_;
    std::shared_ptr<SystemAccessibility> system_;
};

TEST_F(LinuxDesktopEvents, SwitchingApplicationsActivatesThemWithTheirIdentities) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(dataHome);
    std::filesystem::create_directories(std::filesystem::path(dataHome) / "applications");
    std::ofstream(std::filesystem::path(dataHome) / "applications" / "org.example.Beta.desktop")
        << "[Desktop Entry]\nType=Application\nName=Beta Notes\n";

    FixtureApp alpha("org.example.Alpha", "Alpha window");
    FixtureApp beta("org.example.Beta", "Beta window");
    const int32_t settled = settledFront([this]() -> int32_t {
        auto front = system_->frontmostApplication();
        return front ? front->processID : 0;
    });
    auto events = system_->systemEvents();

    const bool alphaInFront = settled == alpha.pid();
    const std::vector<FixtureApp*> order =
        alphaInFront ? std::vector<FixtureApp*>{&beta, &alpha, &beta} : std::vector<FixtureApp*>{&alpha, &beta, &alpha};
    for (FixtureApp* app : order) {
        ASSERT_EQ(app->send("present"), "ok");
        const int32_t pid = app->pid();
        auto activated = waitFor(events, [pid](const SystemActivityEvent& e) {
            return e.kind == SystemActivityEvent::Kind::applicationActivated && e.processID == pid;
        });
        ASSERT_TRUE(activated) << "no activation of " << pid;
        auto front = system_->frontmostApplication();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->processID, pid);
        EXPECT_EQ(front->identity.processID, pid);
        EXPECT_FALSE(front->needsManualAccessibility);
        if (app == &alpha) {
            EXPECT_EQ(front->identity.bundleID, "org.example.Alpha");
            // No entry: the window class names it.
            EXPECT_EQ(front->identity.name, "Daxel-desktop-fixture");
        } else {
            EXPECT_EQ(front->identity.bundleID, "org.example.Beta");
            EXPECT_EQ(front->identity.name, "Beta Notes");
        }
    }
}

TEST_F(LinuxDesktopEvents, SleepWakeAndLockArriveFromLogindAndTheScreenSaver) {
    auto events = system_->systemEvents();
    using Kind = SystemActivityEvent::Kind;
    auto next = [&events](Kind kind) {
        return waitFor(events, [kind](const SystemActivityEvent& e) { return e.kind == kind; }).has_value();
    };
    // The subscriptions are made on the services' own thread; give them a moment to be in place.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    constexpr const char* login = "org.freedesktop.login1";
    ASSERT_TRUE(emitBooleanSignal(G_BUS_TYPE_SYSTEM, login, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", true));
    EXPECT_TRUE(next(Kind::willSleep));
    ASSERT_TRUE(emitBooleanSignal(G_BUS_TYPE_SYSTEM, login, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", false));
    EXPECT_TRUE(next(Kind::didWake));

    const std::string session = std::string("/org/freedesktop/login1/session/") + std::getenv("XDG_SESSION_ID");
    ASSERT_TRUE(updateProperty(G_BUS_TYPE_SYSTEM, login, session.c_str(), "org.freedesktop.login1.Session", "LockedHint",
                               g_variant_new_boolean(TRUE)));
    EXPECT_TRUE(next(Kind::screenLocked));
    ASSERT_TRUE(updateProperty(G_BUS_TYPE_SYSTEM, login, session.c_str(), "org.freedesktop.login1.Session", "LockedHint",
                               g_variant_new_boolean(FALSE)));
    EXPECT_TRUE(next(Kind::screenUnlocked));
    ASSERT_TRUE(updateProperty(G_BUS_TYPE_SYSTEM, login, session.c_str(), "org.freedesktop.login1.Session", "Active",
                               g_variant_new_boolean(FALSE)));
    EXPECT_TRUE(next(Kind::screenLocked));
    ASSERT_TRUE(updateProperty(G_BUS_TYPE_SYSTEM, login, session.c_str(), "org.freedesktop.login1.Session", "Active",
                               g_variant_new_boolean(TRUE)));
    EXPECT_TRUE(next(Kind::screenUnlocked));

    constexpr const char* saver = "org.freedesktop.ScreenSaver";
    ASSERT_TRUE(emitBooleanSignal(G_BUS_TYPE_SESSION, saver, "/org/freedesktop/ScreenSaver", saver, "ActiveChanged", true));
    EXPECT_TRUE(next(Kind::screenLocked));
    ASSERT_TRUE(emitBooleanSignal(G_BUS_TYPE_SESSION, saver, "/org/freedesktop/ScreenSaver", saver, "ActiveChanged", false));
    EXPECT_TRUE(next(Kind::screenUnlocked));
}

TEST_F(LinuxDesktopEvents, LowPowerFollowsThePowerProfile) {
    EXPECT_FALSE(system_->isLowPowerModeEnabled());  // "balanced" at start
    constexpr const char* power = "net.hadess.PowerProfiles";
    ASSERT_TRUE(updateProperty(G_BUS_TYPE_SYSTEM, power, "/net/hadess/PowerProfiles", power, "ActiveProfile",
                               g_variant_new_string("power-saver")));
    EXPECT_TRUE(eventually([&] { return system_->isLowPowerModeEnabled(); }));
    ASSERT_TRUE(updateProperty(G_BUS_TYPE_SYSTEM, power, "/net/hadess/PowerProfiles", power, "ActiveProfile",
                               g_variant_new_string("performance")));
    EXPECT_TRUE(eventually([&] { return !system_->isLowPowerModeEnabled(); }));
}

TEST_F(LinuxDesktopEvents, WheelClicksAndDesktopSwitchesArePosted) {
    std::atomic<int> scrolls{0}, spaces{0};
    const auto scrollToken = desktop_->addScrollMonitor([&] { ++scrolls; });
    ASSERT_NE(scrollToken, 0u);
    const auto spaceToken = desktop_->addObserver(desktop::NotificationCentre::workspace,
                                                  desktop::WorkspaceNotification::activeSpaceDidChange,
                                                  [&](const desktop::Notification&) { ++spaces; });
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    // Button 1 is no wheel; button 5 is.
    for (uint8_t button : {uint8_t(1), uint8_t(5)}) {
        xcb_test_fake_input(x, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(x, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(x);
        if (button == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(scrolls.load(), 0);
        }
    }
    EXPECT_TRUE(eventually([&] { return scrolls.load() >= 1; }));
    // Openbox switches the current desktop when asked through the root window.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, strlen("_NET_CURRENT_DESKTOP"), "_NET_CURRENT_DESKTOP"), nullptr);
    ASSERT_TRUE(atom);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = root;
    message.type = atom->atom;
    message.data.data32[0] = 1;
    free(atom);
    xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x);
    EXPECT_TRUE(eventually([&] { return spaces.load() >= 1; }));
    xcb_disconnect(x);
    desktop_->removeScrollMonitor(scrollToken);
    desktop_->removeObserver(desktop::NotificationCentre::workspace, spaceToken);
}

}  // namespace
