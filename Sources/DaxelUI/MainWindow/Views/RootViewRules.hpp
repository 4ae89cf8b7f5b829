#pragma once
// The main window's root view as plain rules: the subtitle of a destination, the toolbar's help
// texts, and the sidebar's remembered width and collapsed state in the user defaults.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace daxel::ui {

namespace MainWindowRootView {

inline constexpr std::string_view backHelp = "Back (⌘[)";
inline constexpr std::string_view forwardHelp = "Forward (⌘])";
inline constexpr std::string_view paletteHelp = "Jump to anything (⌘K)";

/// The pane's title under Settings and Privacy & Data; "" elsewhere.
std::string subtitle(const NavigationDestination& destination);

}  // namespace MainWindowRootView

/// "mainWindow.sidebarWidth" (214 by default, within 190–320 on screen) and
/// "mainWindow.sidebarCollapsed" (false by default).
class SidebarMemory {
public:
    static constexpr std::string_view widthKey = "mainWindow.sidebarWidth";
    static constexpr std::string_view collapsedKey = "mainWindow.sidebarCollapsed";
    static constexpr double defaultWidth = 214;
    static constexpr double minimumWidth = 190;
    static constexpr double maximumWidth = 320;

    explicit SidebarMemory(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {}

    /// The column's ideal width: the stored one, else the default.
    double idealWidth() const;
    /// Read each time the window's content comes on screen.
    bool isCollapsed() const { return defaults_->boolean(collapsedKey).value_or(false); }
    /// The column's measured width: the first measurement is only remembered; a later change to
    /// 190 or more is stored, a narrower one (a hidden or collapsing column) ignored.
    void widthMeasured(double width);
    /// Every change of the columns shown: collapsed exactly when only the detail column shows.
    void visibilityChanged(bool detailOnly) { defaults_->setValue(collapsedKey, JSONValue(detailOnly)); }

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::optional<double> lastMeasured_;
};

}  // namespace daxel::ui
