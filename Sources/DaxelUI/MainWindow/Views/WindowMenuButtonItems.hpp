#pragma once
// The panel's way into the main window: a click opens the Dashboard; holding the button (or a
// secondary click, or an accessibility action) offers the principal sections the window has.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"

#include <string_view>
#include <vector>

namespace daxel::ui {

namespace DaxelWindowMenuButton {

inline constexpr std::string_view tooltip = "Open Daxel (hold for sections)";
inline constexpr std::string_view accessibilityLabel = "Open Daxel";
inline constexpr std::string_view accessibilityHint = "Opens the Dashboard. Use the actions to open another section.";

/// Dashboard, Agent Chat, Memory, Graph and Settings, in that order, keeping those in `sections`
/// (whatever their order there).
std::vector<MainWindowSection> menuItems(const std::vector<MainWindowSection>& sections);
/// What a click sends.
WindowRequest clickRequest();
/// What choosing an item sends: the main window at the section's default destination.
WindowRequest request(MainWindowSection section);

}  // namespace DaxelWindowMenuButton

}  // namespace daxel::ui
