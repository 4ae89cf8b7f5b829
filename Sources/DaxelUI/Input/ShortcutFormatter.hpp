#pragma once
// The one textual form of a shortcut and the checks every screen applies before a chord becomes a
// global shortcut. Shortcuts keep macOS key codes and Carbon modifier masks; what the user reads
// names the Linux keys, "Ctrl+Shift+Space".

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelPlatform/HotKeys/KeyTable.hpp"
#include "DaxelUI/Input/KeyCommands.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace daxel::ui {

namespace ShortcutFormatter {

/// "Ctrl+Alt+Shift+Super+F5": the modifiers in that order, then the key's name, or "Key " and the
/// key code for a key without one.
std::string displayString(const KeyboardShortcut& shortcut);
std::optional<std::string> keyName(uint32_t keyCode);
/// The names of the modifiers in `mask`, in display order, each followed by "+".
std::string modifierPrefix(uint32_t mask);
uint32_t carbonModifiers(KeyModifiers modifiers);
bool hasRequiredModifier(const KeyboardShortcut& shortcut);
/// Why the chord cannot be a global shortcut, or nothing.
std::optional<std::string> problem(const KeyboardShortcut& shortcut);
/// The refusal of a chord the desktop already uses.
std::string reservedBySystemProblem(const KeyboardShortcut& shortcut);
bool isValidGlobalShortcut(const KeyboardShortcut& shortcut);

}  // namespace ShortcutFormatter

namespace ReservedShortcuts {

struct ChordOrder {
    bool operator()(const KeyboardShortcut& a, const KeyboardShortcut& b) const {
        return a.keyCode != b.keyCode ? a.keyCode < b.keyCode : a.modifiers < b.modifiers;
    }
};
using Table = std::map<KeyboardShortcut, std::string, ChordOrder>;

/// Chords that already mean something everywhere or in Daxel's own windows, with what they do.
const Table& chords();
/// What the chord already does, looked up on its chord bits only.
std::optional<std::string> meaning(const KeyboardShortcut& shortcut);

}  // namespace ReservedShortcuts

}  // namespace daxel::ui
