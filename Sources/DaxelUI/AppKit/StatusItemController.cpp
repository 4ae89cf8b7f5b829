#include "DaxelUI/AppKit/StatusItemController.hpp"

#include "DaxelUI/Input/ShortcutFormatter.hpp"

namespace daxel::ui {

StatusItemController::StatusItemController(MainActor& main, TrayHost& tray, std::shared_ptr<AppStatusModel> status,
                                           std::weak_ptr<DaxelRouting> router, std::function<void()> openPanel,
                                           std::function<void()> reviewCloudSends, std::function<void()> quit,
                                           std::optional<std::string> logo)
    : main_(main),
      tray_(tray),
      status_(std::move(status)),
      router_(std::move(router)),
      openPanel_(std::move(openPanel)),
      reviewCloudSends_(std::move(reviewCloudSends)),
      quit_(std::move(quit)),
      logo_(std::move(logo)) {
    tray_.setClickHandler([this](bool optionHeld) -> std::optional<std::vector<TrayMenuItem>> {
        if (optionHeld) {
            toggleCapture();
            return std::nullopt;
        }
        return menu();
    });
    redraw();
    // What the presentation reads: the capture state, the settings and the pipeline status.
    watching_.push_back(status_->captureState().observe([this](const CaptureState&) { redraw(); }));
    watching_.push_back(status_->settings().observe([this](const AppSettings&) { redraw(); }));
    watching_.push_back(status_->pipeline().observe([this](const PipelineStatus&) { redraw(); }));
}

StatusItemController::~StatusItemController() {
    *alive_ = false;
    tray_.setClickHandler({});
}

void StatusItemController::setPendingReviews(int count) {
    pendingReviews_ = count;
    redraw();
}

std::string StatusItemController::reviewTitle(int count) {
    if (count == 1) return "Review 1 Cloud Send Waiting";
    return "Review " + std::to_string(count) + " Cloud Sends Waiting";
}

TrayButton StatusItemController::button() const {
    const auto presentation = status_->presentation();
    TrayButton b;
    b.toolTip = presentation.title;
    b.image = logo_;
    if (pendingReviews_ > 0) {
        b.image = reviewIcon;
        b.toolTip = presentation.title + "\n" + reviewTitle(pendingReviews_);
    }
    if (b.image) b.accessibilityDescription = presentation.title;
    b.appearsDisabled = !presentation.isCapturing;
    return b;
}

void StatusItemController::redraw() { tray_.setButton(button()); }

void StatusItemController::open(const WindowRequest& request) {
    if (auto router = router_.lock()) router->open(request);
}

void StatusItemController::toggleCapture() {
    main_.post([status = status_] { status->toggleCapture(); });
}

std::vector<TrayMenuItem> StatusItemController::menu() {
    const auto presentation = status_->presentation();
    const auto& shortcuts = status_->settings()->shortcuts;
    auto item = [this](std::string title, std::function<void()> action, std::string key = {}) {
        // The menu may outlive a click; its actions do nothing once the item is gone.
        return TrayMenuItem{std::move(title), true, false, std::move(key),
                            [alive = alive_, action = std::move(action)] {
                                if (*alive) action();
                            }};
    };
    using D = NavigationDestination;
    std::vector<TrayMenuItem> items;
    items.push_back({presentation.title, false, false, {}, {}});
    if (presentation.detail) items.push_back({*presentation.detail, false, false, {}, {}});
    if (pendingReviews_ > 0)
        items.push_back(item(reviewTitle(pendingReviews_) + "\u2026", [this] { reviewCloudSends_(); }));
    items.push_back(TrayMenuItem::separator());
    items.push_back(item(presentation.toggleTitle, [this] { toggleCapture(); }));
    items.push_back(TrayMenuItem::separator());
    // Two items open two things, so each is named for what it opens: the daxel, and the window.
    items.push_back(item("Show the daxel (" + ShortcutFormatter::displayString(shortcuts.togglePanel) + ")",
                         [this] { openPanel_(); }));
    const std::string mainSuffix =
        shortcuts.openMainWindowEnabled ? " (" + ShortcutFormatter::displayString(shortcuts.openMainWindow) + ")" : "";
    items.push_back(item("Open the Daxel window" + mainSuffix + "\u2026", [this] { open(WindowRequest::mainWindow(D::dashboard())); }));
    items.push_back(item("Memory\u2026", [this] { open(WindowRequest::mainWindow(D::memoryList())); }, "e"));
    items.push_back(item("Settings\u2026", [this] { open(WindowRequest::mainWindow(D::settings(SettingsPane::general))); }, ","));
    items.push_back(item("Data Sent to AI Providers\u2026",
                         [this] { open(WindowRequest::mainWindow(D::privacy(PrivacyPane::ledger))); }));
    items.push_back(item("Setup Guide\u2026", [this] {
        if (auto router = router_.lock()) router->showOnboarding();
    }));
    items.push_back(TrayMenuItem::separator());
    // Linux applications quit with a plain "Quit", as the main menu does.
    items.push_back(item("Quit", [this] { quit_(); }, "q"));
    return items;
}

}  // namespace daxel::ui
