// The applications the Capture pane offers for exclusion, read from a live desktop: two fixture
// programs with desktop entries of their own appear under those entries' names, and this process's
// own window never does.
#include "DaxelPlatform/Desktop/Linux/ApplicationIdentity.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelUI/Views/Settings/CaptureSettingsPane.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace daxel;
using namespace daxel::ui;

namespace {

/// A window of this process, typed as a dialog, so the window manager lists it.
class OwnWindow {
public:
    OwnWindow() {
        c_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const uint32_t pid = static_cast<uint32_t>(::getpid());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        const xcb_atom_t dialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dialog);
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~OwnWindow() { xcb_disconnect(c_); }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t out = reply ? reply->atom : 0;
        std::free(reply);
        return out;
    }
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
};

}  // namespace

TEST(RunningAppsUnderOpenbox, fixtureWindowsAreOfferedUnderTheirEntriesNamesAndThisApplicationIsNot) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(dataHome);
    const auto entries = std::filesystem::path(dataHome) / "applications";
    std::filesystem::create_directories(entries);
    std::ofstream(entries / "org.example.Ledger.desktop") << "[Desktop Entry]\nType=Application\nName=ledger notes\n";
    std::ofstream(entries / "org.example.Inbox.desktop")
        << "[Desktop Entry]\nType=Application\nName=Inbox\nName[de]=Posteingang\n";

    desktop::LinuxDesktop desktop;
    ASSERT_TRUE(desktop.hasDisplay());
    desktoptests::FixtureApp ledger("org.example.Ledger", "Ledger window");
    desktoptests::FixtureApp inbox("org.example.Inbox", "Inbox window");
    OwnWindow own;

    std::vector<desktop::RunningApplication> running;
    auto listed = [&](int32_t pid) {
        return std::any_of(running.begin(), running.end(), [pid](const auto& a) { return a.processID == pid; });
    };
    ASSERT_TRUE(desktoptests::eventually([&] {
        running = desktop.runningApplications();
        return listed(ledger.pid()) && listed(inbox.pid()) && listed(::getpid());
    })) << running.size() << " applications listed";

    for (const auto& app : running) {
        if (app.processID == ::getpid()) {
            EXPECT_EQ(app.bundleID, std::string(desktop::LinuxDesktop::ownBundleID));
            EXPECT_EQ(app.activationPolicy, desktop::ActivationPolicy::accessory) << "a dialog is no task-bar window";
        } else if (app.processID == ledger.pid() || app.processID == inbox.pid()) {
            EXPECT_EQ(app.activationPolicy, desktop::ActivationPolicy::regular);
        }
    }

    const auto offered = offeredRunningApps(running, std::string(DaxelPaths::bundleIdentifier));
    std::vector<RunningAppEntry> fixtures;
    for (const auto& entry : offered)
        if (entry.bundleID.starts_with("org.example.")) fixtures.push_back(entry);
    EXPECT_EQ(fixtures, (std::vector<RunningAppEntry>{{"Inbox", "org.example.Inbox"},
                                                      {"ledger notes", "org.example.Ledger"}}));
    for (const auto& entry : offered) EXPECT_NE(entry.bundleID, DaxelPaths::bundleIdentifier);

    // The installed name follows the messages locale.
    const auto folders = desktop::linux_desktop::applicationFolders();
    EXPECT_EQ(desktop::linux_desktop::localizedApplicationName("org.example.Inbox", folders, "de_DE.UTF-8"), "Posteingang");
    EXPECT_EQ(desktop::linux_desktop::localizedApplicationName("org.example.Inbox", folders, "fr_FR.UTF-8"), "Inbox");
    EXPECT_EQ(desktop::linux_desktop::localizedApplicationName("org.example.Missing", folders, "C"), std::nullopt);
}
