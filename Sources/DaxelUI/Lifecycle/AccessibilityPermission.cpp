#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"

#include "DaxelCore/Support/Log.hpp"
#include "DaxelPlatform/Desktop/Linux/DesktopPermissions.hpp"
#include "DaxelUI/MainWindow/Settings/AppearanceSettingsPane.hpp"

namespace daxel::ui {

namespace permissions = desktop::linux_desktop::DesktopPermissions;

SystemAccessibilityPermission::SystemAccessibilityPermission(desktop::Desktop& desktop)
    : system_{[&desktop] { return desktop.isProcessTrusted(); }, [&desktop] { desktop.promptForTrust(); },
              [](const std::string& url) { openSystemSettingsURL(url); }} {}

const std::optional<std::string>& SystemAccessibilityPermission::settingsURL() {
    static const std::optional<std::string> url =
        "x-apple.systempreferences:vud.apple.preference.security?Privacy_Accessibility";
    return url;
}

bool SystemAccessibilityPermission::isTrusted() { return system_.isTrusted(); }

void SystemAccessibilityPermission::requestTrust() {
    if (!system_.isTrusted()) system_.prompt();
}

void SystemAccessibilityPermission::openSystemSettings() {
    if (const auto& url = settingsURL()) system_.openURL(*url);
}

bool openSystemSettingsURL(const std::string& url) {
    if (url == AppearanceSettingsPane::appearanceSettingsURL) {
        if (permissions::launchFirstInstalled(permissions::appearanceSettingsEntries())) return true;
        Log::info("app", "No appearance settings of this desktop are installed.");
        return false;
    }
    if (url == SystemAccessibilityPermission::settingsURL() ||
        url == AppearanceSettingsPane::accessibilityDisplaySettingsURL) {
        if (permissions::launchFirstInstalled(permissions::accessibilitySettingsEntries())) return true;
        Log::info("app", "No accessibility settings of this desktop are installed.");
        return false;
    }
    Log::info("app", "This desktop has no settings pane for " + url + ".");
    return false;
}

}  // namespace daxel::ui
