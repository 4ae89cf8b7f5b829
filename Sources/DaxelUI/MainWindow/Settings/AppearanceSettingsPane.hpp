#pragma once
// The Appearance pane's texts: how the desktop's appearance and display settings stand, as
// plain values, and the two links into the desktop's settings.

#include "DaxelPlatform/Desktop/SystemAppearance.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace daxel::ui {

namespace AppearanceSettingsPane {

inline constexpr std::string_view appearanceSettingsURL =
    "x-apple.systempreferences:vud.apple.Appearance-Settings.extension";
inline constexpr std::string_view accessibilityDisplaySettingsURL =
    "x-apple.systempreferences:vud.apple.Accessibility-Settings.extension?Display";

struct Rows {
    std::string_view appearance, reduceMotion, reduceTransparency, increaseContrast;
    bool operator==(const Rows&) const = default;
};
Rows rows(const AppearanceValues& values);
/// Where the dark or light choice was found, and what that place holds.
std::string appearanceSource(const AppearanceValues& values);

/// Opens the address when it parses as one; otherwise nothing happens. True when a settings
/// program opened.
bool open(std::string_view url, const std::function<bool(const std::string&)>& openSettings);

/// What the pane says where no settings program of this desktop opened for the address: what to
/// change and where, for the appearance and for the display's accessibility settings.
std::string_view whereToChange(std::string_view url);

}  // namespace AppearanceSettingsPane

}  // namespace daxel::ui
