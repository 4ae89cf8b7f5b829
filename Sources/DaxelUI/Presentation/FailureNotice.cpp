#include "DaxelUI/Presentation/FailureNotice.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

namespace daxel::ui {

std::string FailureNotice::Remedy::title() const {
    if (auto* s = std::get_if<Settings>(&value)) return "Open " + std::string(SettingsTabs::title(s->tab)) + " Settings";
    return "Allow Accessibility Access\u2026";
}

FailureNotice FailureNotice::make(const std::exception& error) {
    FailureNotice notice{DisplayText::errorMessage(error), std::nullopt};
    if (auto* e = dynamic_cast<const DaxelError*>(&error)) {
        if (e->is<DaxelError::ProviderNotConfigured>() || e->is<DaxelError::ProviderRejected>() ||
            e->is<DaxelError::Keychain>())
            notice.remedy = Remedy::settings(SettingsTab::models);
        else if (e->is<DaxelError::CloudSendBlocked>())
            notice.remedy = Remedy::settings(SettingsTab::privacy);
        else if (e->is<DaxelError::PermissionRequired>())
            notice.remedy = Remedy::grantAccessibility();
    }
    return notice;
}

FailureNotice FailureNotice::make(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return make(e);
    } catch (...) {
    }
    return FailureNotice{DisplayText::errorMessage(error), std::nullopt};
}

}  // namespace daxel::ui
