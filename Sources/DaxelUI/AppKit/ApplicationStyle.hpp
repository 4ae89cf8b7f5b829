#pragma once
// The look of the windows' standard controls. Qt Quick's Fusion style fits a Linux desktop and
// follows the palette, but its hover and pressed faces step only a few percent from rest, which a
// dark palette's button colour makes invisible. The application's own style draws Fusion with
// shades that read in either palette; every program that shows the windows selects it before it
// loads their first view.

namespace daxel::ui::ApplicationStyle {

/// The style's name, as Qt Quick Controls knows it.
inline constexpr const char* name = "DaxelStyle";
/// Makes the application's style the one Qt Quick Controls draw with. Call before the first view
/// that imports the controls is loaded; a later call changes nothing already loaded.
void select();

}  // namespace daxel::ui::ApplicationStyle
