#include "DaxelUI/Lifecycle/InputMonitoringPermission.hpp"

#include "DaxelPlatform/Desktop/Linux/DesktopPermissions.hpp"
#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"

namespace daxel::ui {

const std::optional<std::string>& InputMonitoringPermission::settingsURL() {
    static const std::optional<std::string> url =
        "x-apple.systempreferences:vud.apple.preference.security?Privacy_ListenEvent";
    return url;
}

bool InputMonitoringPermission::isGranted() { return desktop::linux_desktop::DesktopPermissions::isKeyListeningGranted(); }

void InputMonitoringPermission::request() {
    request(System{isGranted, [](const std::string& url) { openSystemSettingsURL(url); }});
}

void InputMonitoringPermission::request(const System& system) {
    if (system.requestAccess()) return;
    if (const auto& url = settingsURL()) system.openURL(*url);
}

}  // namespace daxel::ui
