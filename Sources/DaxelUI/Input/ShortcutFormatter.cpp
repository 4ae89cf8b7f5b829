#include "DaxelUI/Input/ShortcutFormatter.hpp"

#include "DaxelCore/Support/PlatformWording.hpp"
#include "DaxelPlatform/HotKeys/KeyTable.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"

namespace daxel::ui {

std::optional<std::string> ShortcutFormatter::keyName(uint32_t keyCode) {
    auto name = KeyTable::name(keyCode);
    if (!name) return std::nullopt;
    return std::string(*name);
}

std::string ShortcutFormatter::modifierPrefix(uint32_t mask) {
    namespace W = PlatformWording;
    unsigned modifiers = 0;
    if (mask & CarbonModifier::command) modifiers |= W::ctrl;
    if (mask & CarbonModifier::option) modifiers |= W::alt;
    if (mask & CarbonModifier::shift) modifiers |= W::shift;
    if (mask & CarbonModifier::control) modifiers |= W::super;
    return W::modifierPrefix(modifiers);
}

std::string ShortcutFormatter::displayString(const KeyboardShortcut& shortcut) {
    auto name = keyName(shortcut.keyCode);
    return modifierPrefix(shortcut.modifiers) + (name ? *name : "Key " + std::to_string(shortcut.keyCode));
}

uint32_t ShortcutFormatter::carbonModifiers(KeyModifiers modifiers) {
    uint32_t mask = 0;
    if (modifiers.contains(KeyModifiers::command)) mask |= CarbonModifier::command;
    if (modifiers.contains(KeyModifiers::shift)) mask |= CarbonModifier::shift;
    if (modifiers.contains(KeyModifiers::option)) mask |= CarbonModifier::option;
    if (modifiers.contains(KeyModifiers::control)) mask |= CarbonModifier::control;
    return mask;
}

bool ShortcutFormatter::hasRequiredModifier(const KeyboardShortcut& shortcut) {
    return (shortcut.modifiers & CarbonModifier::requiredMask) != 0 && keyName(shortcut.keyCode).has_value();
}

std::optional<std::string> ShortcutFormatter::problem(const KeyboardShortcut& shortcut) {
    if (!hasRequiredModifier(shortcut))
        return "Use at least one of Ctrl, Alt or Super so the shortcut doesn't block normal typing.";
    if (auto meaning = ReservedShortcuts::meaning(shortcut))
        return displayString(shortcut) + " is used for " + *meaning +
               ". Taking it would break that everywhere, so choose another shortcut.";
    return std::nullopt;
}

std::string ShortcutFormatter::reservedBySystemProblem(const KeyboardShortcut& shortcut) {
    return displayString(shortcut) +
           " is a macOS shortcut (System Settings \u203A Keyboard \u203A Keyboard Shortcuts). Choose another one.";
}

bool ShortcutFormatter::isValidGlobalShortcut(const KeyboardShortcut& shortcut) {
    return !problem(shortcut).has_value();
}

const ReservedShortcuts::Table& ReservedShortcuts::chords() {
    using namespace CarbonModifier;
    static const Table table{
        {{8, command}, "Copy"},
        {{9, command}, "Paste"},
        {{9, shift | command}, "Paste and Match Style"},
        {{9, option | shift | command}, "Paste and Match Style"},
        {{7, command}, "Cut"},
        {{6, command}, "Undo"},
        {{6, shift | command}, "Redo"},
        {{0, command}, "Select All"},
        {{12, command}, "Quit"},
        {{13, command}, "Close Window"},
        {{1, command}, "Save"},
        {{45, command}, "New"},
        {{31, command}, "Open"},
        {{35, command}, "Print"},
        {{3, command}, "Find"},
        {{17, command}, "New Tab"},
        {{4, command}, "Hide"},
        {{46, command}, "Minimize"},
        {{48, command}, "the app switcher"},
        {{50, command}, "switching windows"},
        {{49, command}, "Spotlight"},
        // Option-Command-Space (Finder search on the Mac) binds Ctrl+Alt+Space here: the panel's
        // default, which no desktop takes.
        {{49, control}, "switching input sources"},
        {{49, control | command}, "Emoji & Symbols"},
        {{53, option | command}, "Force Quit"},
        {{12, control | command}, "Lock Screen"},
        {{20, shift | command}, "screenshots"},
        {{21, shift | command}, "screenshots"},
        {{23, shift | command}, "screenshots"},
        // In Daxel's window Ctrl+Return saves an edited memory and writes the Writing section's
        // trial message.
        {{36, command}, "Save and Write it in Daxel's window and Send in many apps"},
        {{76, command}, "Save and Write it in Daxel's window and Send in many apps"},
        {{40, command}, "New Query in Daxel"},
        {{43, command}, "Settings"},
        {{14, command}, "the Memory Explorer in Daxel"},
    };
    static const Table withSections = [] {
        Table all = table;
        // Ctrl and a digit opens a section in Daxel's window, the digit its place in the sidebar.
        for (auto section : allCases<MainWindowSection>()) {
            const auto digit = commandKey(section);
            const auto key = digit ? KeyTable::byKeysym(*digit) : std::nullopt;
            if (!key) continue;
            all.emplace(KeyboardShortcut{key->macCode, command},
                        "the " + std::string(title(section)) + " section in Daxel's window");
        }
        return all;
    }();
    return withSections;
}

std::optional<std::string> ReservedShortcuts::meaning(const KeyboardShortcut& shortcut) {
    const auto& table = chords();
    auto it = table.find({shortcut.keyCode, shortcut.modifiers & CarbonModifier::chordMask});
    if (it == table.end()) return std::nullopt;
    return it->second;
}

}  // namespace daxel::ui
