#include "DaxelUI/StandIns/SetupFlowModel.hpp"

namespace daxel::ui {

SetupFlowModel::SetupFlowModel(MainActor& main, DaxelServices services, std::shared_ptr<AppStatusModel> status,
                               std::shared_ptr<AccessibilityPermissionChecking> permission)
    : main_(main), services_(std::move(services)), status_(std::move(status)), permission_(std::move(permission)) {}

AccountUser SetupFlowModel::currentUser() const {
    if (services_.account)
        if (auto user = services_.account->currentState().user()) return *user;
    AccountUser user;
    if (auto name = status_->settings()->userDisplayName) user.firstName = name;
    return user;
}

void SetupFlowModel::start() {
    stopped_ = false;
    if (!services_.account || !status_->settings()->hasCompletedOnboarding) return;
    auto self = shared_from_this();
    main_.runBlocking<AccountState>([account = services_.account] { return account->currentState(); },
                                    [self](AccountState state) {
                                        auto user = state.user();
                                        if (!self->stopped_ && user && user->onboardingCompleted && self->onReady)
                                            self->onReady(*user);
                                    });
}

void SetupFlowModel::finish() {
    auto self = shared_from_this();
    status_->updateSettings([](AppSettings& s) { s.hasCompletedOnboarding = true; },
                            [self](const AppSettings&) {
                                if (self->onFinish) self->onFinish(self->currentUser());
                            });
}

}  // namespace daxel::ui
