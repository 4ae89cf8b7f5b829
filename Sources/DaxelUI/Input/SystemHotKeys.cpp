#include "DaxelUI/Input/SystemHotKeys.hpp"

#include "DaxelUI/Input/ShortcutFormatter.hpp"

namespace daxel::ui {

bool SystemHotKeys::isReservedBySystem(const KeyboardShortcut& shortcut) {
    return isReservedBySystem(shortcut, DesktopKeyBindings::copy());
}

bool SystemHotKeys::isReservedBySystem(const KeyboardShortcut& shortcut,
                                       const std::optional<std::vector<DesktopKeyBindings::Binding>>& bindings) {
    if (!bindings) return false;
    for (const auto& binding : *bindings)
        if (binding.enabled && binding.keyCode == shortcut.keyCode &&
            ((binding.modifiers ^ shortcut.modifiers) & CarbonModifier::chordMask) == 0)
            return true;
    return false;
}

}  // namespace daxel::ui
