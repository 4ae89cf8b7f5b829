#pragma once
// Stand-in for the setup flow until it is built: one step that records setup as done and reports
// it. With a signed-in account whose onboarding is complete and setup recorded, `onReady` is
// called when the flow starts. Main actor only.

#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <functional>
#include <memory>

namespace daxel::ui {

class SetupFlowModel : public std::enable_shared_from_this<SetupFlowModel> {
public:
    SetupFlowModel(MainActor& main, DaxelServices services, std::shared_ptr<AppStatusModel> status,
                   std::shared_ptr<AccessibilityPermissionChecking> permission);

    /// Called by the view when it is shown.
    void start();
    void stop() { stopped_ = true; }
    /// The placeholder's one step: records setup as done, then `onFinish`.
    void finish();

    std::function<void(const AccountUser&)> onReady;
    std::function<void(const AccountUser&)> onFinish;
    std::function<void()> onGoogleSignedIn;

private:
    AccountUser currentUser() const;

    MainActor& main_;
    DaxelServices services_;
    std::shared_ptr<AppStatusModel> status_;
    std::shared_ptr<AccessibilityPermissionChecking> permission_;
    bool stopped_ = false;
};

}  // namespace daxel::ui
