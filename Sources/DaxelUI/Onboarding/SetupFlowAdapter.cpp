#include "DaxelUI/Onboarding/SetupFlowAdapter.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Onboarding/SetupTexts.hpp"

namespace daxel::ui {

SetupFlowAdapter::SetupFlowAdapter(std::shared_ptr<SetupFlowModel> model, QObject* parent)
    : QObject(parent), model_(std::move(model)) {
    auto& m = *model_;
    auto canSubmit = [this](const auto&) { Q_EMIT canSubmitChanged(); };
    observations_.push_back(m.stage().observe([this](const auto&) { Q_EMIT stageChanged(); }));
    observations_.push_back(m.mode().observe([this](const auto&) {
        Q_EMIT modeChanged();
        Q_EMIT canSubmitChanged();
    }));
    observations_.push_back(m.email().observe([this](const auto&) {
        Q_EMIT emailChanged();
        Q_EMIT canSubmitChanged();
    }));
    observations_.push_back(m.password().observe([this](const auto&) {
        Q_EMIT passwordChanged();
        Q_EMIT canSubmitChanged();
    }));
    observations_.push_back(m.firstName().observe([this](const auto&) {
        Q_EMIT firstNameChanged();
        Q_EMIT canSubmitChanged();
    }));
    observations_.push_back(m.lastName().observe([this](const auto&) { Q_EMIT lastNameChanged(); }));
    observations_.push_back(m.isBusy().observe(canSubmit));
    observations_.push_back(m.isGoogleWaiting().observe([this](const auto&) { Q_EMIT googleWaitingChanged(); }));
    observations_.push_back(m.error().observe([this](const auto&) { Q_EMIT errorChanged(); }));
    observations_.push_back(m.notice().observe([this](const auto&) { Q_EMIT noticeChanged(); }));
    observations_.push_back(m.account().observe([this](const auto&) { Q_EMIT accountChanged(); }));
    observations_.push_back(
        m.isAccessibilityTrusted().observe([this](const auto&) { Q_EMIT accessibilityChanged(); }));
    observations_.push_back(
        m.isInputMonitoringGranted().observe([this](const auto&) { Q_EMIT inputMonitoringChanged(); }));
    observations_.push_back(m.isFinishing().observe([this](const auto&) { Q_EMIT finishingChanged(); }));
}

void SetupFlowAdapter::setSignUpMode(bool signUp) {
    model_->setMode(signUp ? SetupFlowModel::FormMode::signUp : SetupFlowModel::FormMode::signIn);
}

QString SetupFlowAdapter::permissionTitle() const {
    return displayQString(SetupTexts::permissionTitle(*model_->account()));
}

QString SetupFlowAdapter::accessibilityNote() const {
    return isAccessibilityTrusted() ? QString() : displayQString(SetupTexts::accessibilityNote);
}

QString SetupFlowAdapter::unavailableNote() const { return displayQString(SetupTexts::unavailable); }

void SetupFlowAdapter::pressGoogle() {
    if (*model_->isGoogleWaiting())
        model_->cancelGoogle();
    else
        model_->continueWithGoogle();
}

QString SetupFlowAdapter::dictationDetail() const {
    const DictationKey key = model_->dictationKey();
    const std::string name = key == DictationKey::fn ? "Fn" : std::string(title(key));
    return displayQString("Hold " + name +
                          " and talk, and corvan-daxel types for you in any app. It needs Input Monitoring to hear "
                          "that one key.");
}

}  // namespace daxel::ui
