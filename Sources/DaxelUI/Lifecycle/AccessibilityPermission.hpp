#pragma once
// Whether this application may read other applications through accessibility, asking for it,
// and opening the settings where the user grants it.

#include "DaxelPlatform/Desktop/Desktop.hpp"

#include <functional>
#include <optional>
#include <string>

namespace daxel::ui {

class AccessibilityPermissionChecking {
public:
    virtual ~AccessibilityPermissionChecking() = default;
    virtual bool isTrusted() = 0;
    /// Asks the system to prompt for trust when the process is not trusted yet.
    virtual void requestTrust() = 0;
    /// Opens the accessibility pane of the system's settings.
    virtual void openSystemSettings() = 0;
};

class SystemAccessibilityPermission final : public AccessibilityPermissionChecking {
public:
    /// What the checker asks of the system.
    struct System {
        std::function<bool()> isTrusted;
        std::function<void()> prompt;
        std::function<void(const std::string& url)> openURL;
    };

    /// Trust as the desktop layer reports it (on Linux: the accessibility bus answers and its
    /// IsEnabled holds; the prompt sets it); settings open through `openSystemSettingsURL`.
    explicit SystemAccessibilityPermission(desktop::Desktop& desktop);
    explicit SystemAccessibilityPermission(System system) : system_(std::move(system)) {}

    /// The address of the accessibility privacy pane.
    static const std::optional<std::string>& settingsURL();

    bool isTrusted() override;
    void requestTrust() override;
    void openSystemSettings() override;

private:
    System system_;
};

/// Opens a settings address on this desktop: the accessibility pane starts the desktop's
/// accessibility settings (also for the accessibility display page) and the appearance page the
/// desktop's appearance settings, when installed; the other panes have no counterpart here.
/// False when nothing was opened.
bool openSystemSettingsURL(const std::string& url);

}  // namespace daxel::ui
