#pragma once
// The tabs of the settings screens that other screens point the user to.

#include <array>
#include <optional>
#include <string_view>

namespace daxel::ui {

enum class SettingsTab { privacy, capture, models, shortcuts, data };

namespace SettingsTabs {

inline constexpr std::array<SettingsTab, 5> allCases{SettingsTab::privacy, SettingsTab::capture, SettingsTab::models,
                                                     SettingsTab::shortcuts, SettingsTab::data};

std::string_view rawValue(SettingsTab tab);
/// Exactly the five raw values, letter case included.
std::optional<SettingsTab> fromRawValue(std::string_view raw);
std::string_view title(SettingsTab tab);
std::string_view symbolName(SettingsTab tab);

}  // namespace SettingsTabs

}  // namespace daxel::ui
