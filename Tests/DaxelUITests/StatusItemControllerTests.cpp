#include "DaxelUI/AppKit/StatusItemController.hpp"

#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;

class TrayRouter final : public DaxelRouting {
public:
    void showSettings(SettingsTab) override {}
    void showMemoryExplorer() override {}
    void showOnboarding() override { calls.push_back("onboarding"); }
    void requestAccessibilityAccess() override {}
    void open(const WindowRequest& request) override { calls.push_back(encodeToString(request)); }
    std::vector<std::string> calls;
};

namespace {

std::vector<std::string> titles(const std::vector<TrayMenuItem>& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu)
        out.push_back(item.isSeparator ? "-" : item.title + (item.enabled ? "" : " [off]") +
                                                   (item.keyEquivalent.empty() ? "" : " ^" + item.keyEquivalent));
    return out;
}

}  // namespace

struct TrayFixture : ::testing::Test {
    ManualMainActor main;
    daxel::testing::StatusServices services;
    std::shared_ptr<AppStatusModel> status = std::make_shared<AppStatusModel>(main, services.container());
    std::shared_ptr<TrayRouter> router = std::make_shared<TrayRouter>();
    ScriptedTrayHost tray;
    std::vector<std::string> callbacks;
    StatusItemController item{main,
                              tray,
                              status,
                              router,
                              [this] { callbacks.push_back("panel"); },
                              [this] { callbacks.push_back("review"); },
                              [this] { callbacks.push_back("quit"); },
                              std::string("/logo.png")};

    void capturing() {
        auto s = *status->settings();
        s.capture.isEnabled = true;
        status->setSettings(s);
        status->setCaptureState(CaptureState::running());
    }
};

TEST_F(TrayFixture, buttonIsDimmedUnlessCapturingAndWarnsWhileSendsWait) {
    EXPECT_EQ(tray.button, (TrayButton{"/logo.png", "Capture off", "Capture off", true}));
    capturing();
    EXPECT_EQ(tray.button, (TrayButton{"/logo.png", "Capturing context", "Capturing context", false}));
    status->setCaptureState(CaptureState::paused(PauseReason::screenLocked));
    EXPECT_TRUE(tray.button.appearsDisabled);
    status->setCaptureState(CaptureState::running());

    item.setPendingReviews(2);
    EXPECT_EQ(tray.button, (TrayButton{StatusItemController::reviewIcon, "Capturing context",
                                       "Capturing context\nReview 2 Cloud Sends Waiting", false}));
    item.setPendingReviews(1);
    EXPECT_EQ(tray.button.toolTip, "Capturing context\nReview 1 Cloud Send Waiting");
    item.setPendingReviews(0);
    EXPECT_EQ(tray.button, (TrayButton{"/logo.png", "Capturing context", "Capturing context", false}));
}

TEST_F(TrayFixture, menuIsBuiltFromTheCurrentStatus) {
    status->setCaptureState(CaptureState::paused(PauseReason::screenLocked));
    auto s = *status->settings();
    s.capture.isEnabled = true;
    s.shortcuts.togglePanel = KeyboardShortcut{49, 0x800};
    s.shortcuts.openMainWindow = KeyboardShortcut{2, 0x800 | 0x200};
    s.shortcuts.openMainWindowEnabled = true;
    status->setSettings(s);
    item.setPendingReviews(3);
    const auto menu = tray.click();
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{
                                 "Capture paused automatically [off]", "Resumes when you unlock. [off]",
                                 "Review 3 Cloud Sends Waiting\u2026", "-", "Pause Capture", "-",
                                 "Show the daxel (Alt+Space)", "Open the Daxel window (Alt+Shift+D)\u2026", "Memory\u2026 ^e",
                                 "Settings\u2026 ^,", "Data Sent to AI Providers\u2026", "Setup Guide\u2026", "-",
                                 "Quit ^q"}));

    // Without a detail, waiting sends or the main-window shortcut those items go.
    s.shortcuts.openMainWindowEnabled = false;
    s.shortcuts.togglePanel = KeyboardShortcut{49, 0x100};
    status->setSettings(s);
    status->setCaptureState(CaptureState::running());
    item.setPendingReviews(0);
    EXPECT_EQ(titles(*tray.click()),
              (std::vector<std::string>{"Capturing context [off]", "-", "Pause Capture", "-", "Show the daxel (Ctrl+Space)",
                                        "Open the Daxel window\u2026", "Memory\u2026 ^e", "Settings\u2026 ^,",
                                        "Data Sent to AI Providers\u2026", "Setup Guide\u2026", "-",
                                        "Quit ^q"}));
}

TEST_F(TrayFixture, menuActionsReachTheirTargets) {
    item.setPendingReviews(1);
    auto menu = *tray.click();
    for (auto& entry : menu)
        if (entry.action && entry.title != "Start Capture") entry.action();
    EXPECT_EQ(callbacks, (std::vector<std::string>{"review", "panel", "quit"}));
    EXPECT_EQ(router->calls, (std::vector<std::string>{
                                 encodeToString(WindowRequest::mainWindow(NavigationDestination::dashboard())),
                                 encodeToString(WindowRequest::mainWindow(NavigationDestination::memoryList())),
                                 encodeToString(WindowRequest::mainWindow(NavigationDestination::settings(SettingsPane::general))),
                                 encodeToString(WindowRequest::mainWindow(NavigationDestination::privacy(PrivacyPane::ledger))),
                                 "onboarding"}));
}

TEST_F(TrayFixture, altClickTogglesCaptureWithoutAMenu) {
    EXPECT_EQ(tray.click(true), std::nullopt);
    main.drainUntilIdle();
    EXPECT_EQ(services.capture->calls(), std::vector<std::string>{"start"});
    EXPECT_EQ(*status->captureState(), CaptureState::running());
}
