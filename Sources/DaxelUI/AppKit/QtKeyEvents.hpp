#pragma once
// A Qt key event in the numbering of the key commands: the macOS key code of the physical key
// and the modifier set (Ctrl as command, Alt as option, Shift, Super as control).

#include "DaxelUI/Input/KeyCommands.hpp"

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace daxel::ui {

struct KeyPress {
    uint16_t keyCode = 0;
    KeyModifiers modifiers;
    bool operator==(const KeyPress&) const = default;
};

/// The press of a key of the key table; nothing for other keys (modifiers alone, Home, F13 …).
/// On X11 the physical key comes from the native scan code (evdev code plus 8), elsewhere from
/// the Qt key, so that Shift+, still reads as the comma key.
std::optional<KeyPress> keyPress(const QKeyEvent& event);
KeyModifiers keyModifiers(const QKeyEvent& event);

}  // namespace daxel::ui
