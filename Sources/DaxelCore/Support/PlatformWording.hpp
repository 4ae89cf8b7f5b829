#pragma once
// What a person on Linux reads. The texts of the system are written for the Mac: chords in key
// glyphs ("Press ⌘Z in ", "Memory (⌘3)") and the Mac's own words ("Everything stays on your
// Mac."). They stay so in the sources; every text reaches a person through `forDisplay` at the
// moment it is shown (views, the tray, notifications, alerts, outcome messages), never earlier,
// and never on what the user or another application wrote.
//
// Chords are written as the shortcut formatter writes them: "Ctrl+Alt+Shift+Super+" in that
// order, then the key (⌘ is Ctrl, ⌥ Alt, ⇧ Shift, ⌃ Super). "Mac" becomes "computer", "Finder"
// "file manager", "System Settings" "system settings", the fn key, which on Linux is the Menu
// key, "Menu"; the Keychain is the keyring, a bundle ID an application ID, Option-click
// Alt-click, and advice about the Mac's own permissions and keys reads as what Linux asks, or is
// removed where nothing here matches it. Everything else is left exactly as it is.

#include <string>
#include <string_view>

namespace daxel::PlatformWording {

/// The text as a Linux user reads it.
std::string forDisplay(std::string_view text);

/// The modifiers of a chord, by the key a Linux user presses.
enum Modifier : unsigned { ctrl = 1, alt = 2, shift = 4, super = 8 };
/// The names of the modifiers in `modifiers` (a set of `Modifier`), in display order, each
/// followed by "+": "Ctrl+Alt+Shift+Super+".
std::string modifierPrefix(unsigned modifiers);

}  // namespace daxel::PlatformWording
