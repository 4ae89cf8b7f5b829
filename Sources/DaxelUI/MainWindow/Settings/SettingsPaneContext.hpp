#pragma once
// What the Settings section's own panes reach beyond the scene's services and status model: the
// desktop's workspace (to reveal the data folder), the Input Monitoring permission, the desktop's
// appearance, the opening of its settings pages, its running and installed applications and the
// folder dialog. The scene holds the desktop's real ones;
// tests put stand-ins in their place.

#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelPlatform/Desktop/SystemAppearance.hpp"
#include "DaxelPlatform/Desktop/Workspace.hpp"
#include "DaxelUI/MainWindow/Settings/DictationSettingsPane.hpp"
#include "DaxelUI/Views/Settings/FolderChooser.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

struct SettingsPaneContext {
    std::shared_ptr<Workspace> workspace;
    DictationSettingsPaneModel::Permission inputMonitoring;
    /// Made when the Appearance pane comes on screen.
    std::function<std::unique_ptr<SystemAppearance>()> appearance;
    std::function<bool(const std::string& url)> openSettings;
    /// The applications running now, as the desktop lists them; none until the application
    /// hands over its desktop.
    std::function<std::vector<desktop::RunningApplication>()> runningApplications;
    /// The installed application's name for an identifier.
    std::function<std::optional<std::string>(const std::string& bundleID)> appName;
    std::shared_ptr<FolderChooser> folderChooser;
    /// Puts a text on the clipboard; none copies nothing.
    std::function<void(const std::string&)> copyText;

    /// The desktop's own.
    static SettingsPaneContext system();
};

}  // namespace daxel::ui
