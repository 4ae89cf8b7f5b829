#pragma once
// The application's palette in the desktop's colour scheme. Qt's platform themes here give no
// dark palette of their own, so a dark scheme sets the application's dark palette (which every
// window, widget and SystemPalette of the views reads) and a light one gives back the platform's.

#include "DaxelUI/Lifecycle/Observed.hpp"

#include <QPalette>

namespace daxel::ui {

class AccessibilityPreferences;

namespace ApplicationPalette {

/// The dark palette: light text on dark grey, the desktop's blue for selections and links.
QPalette dark();
/// Whether the palette's window reads dark.
bool isDark(const QPalette& palette);
/// Sets the dark palette, or the platform's light one (the style's own where the platform's is dark).
void apply(bool dark);
/// Applies the scheme of `preferences` now and at each change, for as long as the observation lives.
[[nodiscard]] Observation follow(AccessibilityPreferences& preferences);

}  // namespace ApplicationPalette

}  // namespace daxel::ui
