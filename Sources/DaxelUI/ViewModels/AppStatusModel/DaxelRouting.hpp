#pragma once
// How every view asks the application controller for windows and panes. Main actor only.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/SettingsTab.hpp"

#include <vector>

namespace daxel::ui {

class DaxelRouting {
public:
    virtual ~DaxelRouting() = default;

    virtual void showSettings(SettingsTab tab) = 0;
    virtual void showMemoryExplorer() = 0;
    virtual void showOnboarding() = 0;
    virtual void requestAccessibilityAccess() = 0;
    /// By default a main-window request for a settings or privacy pane opens the matching
    /// settings tab, one for the memory or activity sections the memory explorer; a chat
    /// request does nothing.
    virtual void open(const WindowRequest& request);
    /// By default the memory and settings sections.
    virtual std::vector<MainWindowSection> mainWindowSections() const;
};

}  // namespace daxel::ui
