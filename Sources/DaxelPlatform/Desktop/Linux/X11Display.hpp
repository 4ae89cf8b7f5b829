#pragma once
// Whether the X display of the session can be reached, asked before a program that needs one
// starts anything that would fail without it.

#include <optional>
#include <string>

namespace daxel::desktop::linux_desktop {

/// Why the session's X display cannot be reached ("DISPLAY is not set", "the display :5 cannot be
/// opened"); none when the display DISPLAY names answers.
std::optional<std::string> unreachableX11Display();

}  // namespace daxel::desktop::linux_desktop
