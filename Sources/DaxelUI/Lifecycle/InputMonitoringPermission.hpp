#pragma once
// The request to listen to key events, made before the dictation key is watched. On X11 it is
// granted; on Wayland it cannot be, and there is no pane that grants it.

#include <functional>
#include <optional>
#include <string>

namespace daxel::ui {

class InputMonitoringPermission {
public:
    InputMonitoringPermission() = delete;

    struct System {
        /// Requests access and tells whether it is granted.
        std::function<bool()> requestAccess;
        std::function<void(const std::string& url)> openURL;
    };

    /// The address of the input-monitoring privacy pane.
    static const std::optional<std::string>& settingsURL();
    /// Whether key events can be listened to in this session.
    static bool isGranted();
    /// Requests access and opens the pane when it is not granted.
    static void request();
    static void request(const System& system);
};

}  // namespace daxel::ui
