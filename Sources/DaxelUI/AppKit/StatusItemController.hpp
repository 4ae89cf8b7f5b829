#pragma once
// The application's permanent handle: one item in the desktop's tray. The button shows the logo
// (a warning while background cloud sends wait for review), is dimmed while capture is not
// running and carries the capture status as its tooltip; a click opens a menu built fresh from
// the status, an Alt-click toggles capture without a menu. Main actor only.

#include "DaxelUI/AppKit/TrayHost.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class StatusItemController {
public:
    /// The theme icon shown while cloud sends wait for review.
    static constexpr const char* reviewIcon = "dialog-warning";

    /// `logo` is the image of the logo (a path or a theme icon), or none.
    StatusItemController(MainActor& main, TrayHost& tray, std::shared_ptr<AppStatusModel> status,
                         std::weak_ptr<DaxelRouting> router, std::function<void()> openPanel,
                         std::function<void()> reviewCloudSends, std::function<void()> quit,
                         std::optional<std::string> logo);
    ~StatusItemController();
    StatusItemController(const StatusItemController&) = delete;
    StatusItemController& operator=(const StatusItemController&) = delete;

    int pendingReviews() const { return pendingReviews_; }
    /// Redraws the button.
    void setPendingReviews(int count);

    /// "Review 1 Cloud Send Waiting", "Review 3 Cloud Sends Waiting".
    static std::string reviewTitle(int count);
    /// The button as it is drawn now.
    TrayButton button() const;
    /// The menu a click opens now.
    std::vector<TrayMenuItem> menu();

private:
    void redraw();
    void open(const WindowRequest& request);
    void toggleCapture();

    MainActor& main_;
    TrayHost& tray_;
    std::shared_ptr<AppStatusModel> status_;
    std::weak_ptr<DaxelRouting> router_;
    std::function<void()> openPanel_;
    std::function<void()> reviewCloudSends_;
    std::function<void()> quit_;
    std::optional<std::string> logo_;
    int pendingReviews_ = 0;
    std::vector<Observation> watching_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace daxel::ui
