#pragma once
// The words and pictures of the main window: each section's title, symbol, sidebar group and
// default destination, the panes' titles and symbols, the heading of a destination, and how the
// Settings and Privacy & Data panes map onto the settings view model's tabs.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelUI/MainWindow/Navigation/SettingsTab.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace daxel::ui {

enum class MainWindowSectionGroup { overview, knowledge, control };
DAXEL_ENUM(MainWindowSectionGroup, (overview, "overview"), (knowledge, "knowledge"), (control, "control"))

std::string_view title(MainWindowSectionGroup group);

std::string_view title(MainWindowSection section);
std::string_view symbolName(MainWindowSection section);
MainWindowSectionGroup group(MainWindowSection section);
NavigationDestination defaultDestination(MainWindowSection section);

std::string_view title(SettingsPane pane);
std::string_view symbolName(SettingsPane pane);
std::string_view title(PrivacyPane pane);
std::string_view symbolName(PrivacyPane pane);

/// The window's heading for a destination ("Settings › Models", "Entity", "Memory" ...).
std::string title(const NavigationDestination& destination);

/// The pane a settings tab stands for.
NavigationDestination destination(SettingsTab tab);
/// The tab a destination selects in the settings view model; none for destinations outside the
/// mapped panes.
std::optional<SettingsTab> settingsTab(const NavigationDestination& destination);

}  // namespace daxel::ui
