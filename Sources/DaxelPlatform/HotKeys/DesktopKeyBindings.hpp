#pragma once
// The desktop's own key bindings (window manager, shell, media keys), as chords in the numbering
// settings use: macOS key code and Carbon modifier mask.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace daxel::DesktopKeyBindings {

struct Binding {
    bool enabled = false;
    uint32_t keyCode = 0;
    uint32_t modifiers = 0;
    bool operator==(const Binding&) const = default;
};

/// Reads the bindings from GSettings: every accelerator of org.gnome.desktop.wm.keybindings,
/// org.gnome.shell.keybindings and org.gnome.settings-daemon.plugins.media-keys. Nothing when
/// none of those schemas is installed. "disabled", empty accelerators and keys the key table
/// lacks bind nothing and are left out.
std::optional<std::vector<Binding>> copy();

/// One accelerator ("<Super>space", "<Primary><Alt>t"); nothing for a key the key table lacks
/// or text that is not an accelerator.
std::optional<Binding> parseAccelerator(std::string_view accelerator);

}  // namespace daxel::DesktopKeyBindings
