#pragma once
// What the Settings section's own panes reach beyond the scene's services and status model: the
// desktop's workspace (to reveal the data folder), the Input Monitoring permission, the desktop's
// appearance and the opening of its settings pages. The scene holds the desktop's real ones;
// tests put stand-ins in their place.

#include "DaxelPlatform/Desktop/SystemAppearance.hpp"
#include "DaxelPlatform/Desktop/Workspace.hpp"
#include "DaxelUI/MainWindow/Settings/DictationSettingsPane.hpp"

#include <functional>
#include <memory>
#include <string>

namespace daxel::ui {

struct SettingsPaneContext {
    std::shared_ptr<Workspace> workspace;
    DictationSettingsPaneModel::Permission inputMonitoring;
    /// Made when the Appearance pane comes on screen.
    std::function<std::unique_ptr<SystemAppearance>()> appearance;
    std::function<bool(const std::string& url)> openSettings;

    /// The desktop's own.
    static SettingsPaneContext system();
};

}  // namespace daxel::ui
