#pragma once
// Whether the desktop itself uses a chord (its window manager, shell or media keys).

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelPlatform/HotKeys/DesktopKeyBindings.hpp"

namespace daxel::ui::SystemHotKeys {

/// True when an enabled binding of the desktop has the key code and the same four modifier bits;
/// unreadable bindings (no schema) answer false.
bool isReservedBySystem(const KeyboardShortcut& shortcut);
bool isReservedBySystem(const KeyboardShortcut& shortcut,
                        const std::optional<std::vector<DesktopKeyBindings::Binding>>& bindings);

}  // namespace daxel::ui::SystemHotKeys
