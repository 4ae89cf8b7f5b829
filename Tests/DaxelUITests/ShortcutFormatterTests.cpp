#include "DaxelUI/Input/ShortcutFormatter.hpp"

#include "DaxelCore/Models/Settings/AppSettings.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;
using namespace daxel::CarbonModifier;

TEST(ShortcutFormatter, displayStringsNameTheLinuxKeysInOneOrder) {
    struct Case {
        KeyboardShortcut shortcut;
        const char* text;
    };
    const Case cases[] = {
        {{49, option}, "Alt+Space"},
        {{2, option | shift}, "Alt+Shift+D"},
        {{49, command | shift}, "Ctrl+Shift+Space"},
        {{96, control | option | shift | command}, "Ctrl+Alt+Shift+Super+F5"},
        {{76, command}, "Ctrl+Key 76"},
        {{117, option}, "Alt+Key 117"},
        {{36, command}, "Ctrl+Return"},
        {{53, option | command}, "Ctrl+Alt+Esc"},
        {{51, control}, "Super+Backspace"},
        {{123, option}, "Alt+Left"},
        {{50, command}, "Ctrl+`"},
        {{42, option}, "Alt+\\"},
        {{29, option}, "Alt+0"},
        {{25, option}, "Alt+9"},
        {{122, 0}, "F1"},
        // Bits outside the chord (Caps Lock) are not shown.
        {{0, command | 0x400}, "Ctrl+A"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortcutFormatter::displayString(c.shortcut), c.text) << c.text;
}

TEST(ShortcutFormatter, theKeyTableNamesSixtyEightKeys) {
    int named = 0;
    for (uint32_t code = 0; code < 256; ++code) named += ShortcutFormatter::keyName(code).has_value();
    EXPECT_EQ(named, 68);
    // Keypad keys, Forward Delete, Home, End, Page Up/Down and F13 have no name.
    for (uint32_t code : {76u, 117u, 115u, 119u, 116u, 121u, 105u, 65u}) EXPECT_FALSE(ShortcutFormatter::keyName(code));
}

TEST(ShortcutFormatter, carbonModifiersFromKeyModifiers) {
    EXPECT_EQ(ShortcutFormatter::carbonModifiers({}), 0u);
    EXPECT_EQ(ShortcutFormatter::carbonModifiers(KeyModifiers::command), command);
    EXPECT_EQ(ShortcutFormatter::carbonModifiers(KeyModifiers::control), control);
    EXPECT_EQ(ShortcutFormatter::carbonModifiers(
                  {KeyModifiers::command, KeyModifiers::shift, KeyModifiers::option, KeyModifiers::control}),
              0x1B00u);
}

TEST(ShortcutFormatter, problemsOfGlobalShortcuts) {
    const std::string typing = "Use at least one of Ctrl, Alt or Super so the shortcut doesn't block normal typing.";
    const std::string spotlight =
        "Ctrl+Space is used for Spotlight. Taking it would break that everywhere, so choose another shortcut.";
    struct Case {
        KeyboardShortcut shortcut;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {{49, command}, spotlight},
        {{49, command | 0x400}, spotlight},  // Caps Lock on
        {{2, shift}, typing},
        {{2, 0}, typing},
        {{76, option}, typing},  // keypad Enter has no name
        {{49, option}, std::nullopt},
        {{2, option | shift}, std::nullopt},
        {{49, control},
         "Super+Space is used for switching input sources. Taking it would break that everywhere, so choose "
         "another shortcut."},
        {{9, option | shift | command},
         "Ctrl+Alt+Shift+V is used for Paste and Match Style. Taking it would break that everywhere, so choose "
         "another shortcut."},
        {{50, command},
         "Ctrl+` is used for switching windows. Taking it would break that everywhere, so choose another shortcut."},
        // Reserved chords match exactly on the four modifiers.
        {{8, command | shift}, std::nullopt},
        // Ctrl and a digit opens the section of that place in Daxel's window, up to the ninth; with
        // another modifier, and Ctrl+0, the chord is free.
        {{18, command},
         "Ctrl+1 is used for the Dashboard section in Daxel's window. Taking it would break that everywhere, so "
         "choose another shortcut."},
        {{21, command},
         "Ctrl+4 is used for the Graph section in Daxel's window. Taking it would break that everywhere, so "
         "choose another shortcut."},
        {{25, command},
         "Ctrl+9 is used for the Rader Ivadev section in Daxel's window. Taking it would break that everywhere, "
         "so choose another shortcut."},
        {{18, command | shift}, std::nullopt},
        {{19, command | option}, std::nullopt},
        {{29, command}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortcutFormatter::problem(c.shortcut), c.problem) << ShortcutFormatter::displayString(c.shortcut);
        EXPECT_EQ(ShortcutFormatter::isValidGlobalShortcut(c.shortcut), !c.problem.has_value());
    }
}

TEST(ReservedShortcuts, tableHoldsChordBitsOnly) {
    EXPECT_EQ(ReservedShortcuts::chords().size(), 42u);
    for (const auto& [chord, meaning] : ReservedShortcuts::chords()) {
        EXPECT_EQ(chord.modifiers & ~chordMask, 0u) << meaning;
        EXPECT_EQ(ReservedShortcuts::meaning({chord.keyCode, chord.modifiers | 0x400}), meaning);
    }
    // Ctrl+Return and Ctrl with the keypad's Enter name what they do in Daxel's window.
    for (const std::uint32_t key : {36u, 76u})
        EXPECT_EQ(ReservedShortcuts::meaning({key, command}), "Save and Write it in Daxel's window and Send in many apps");
    EXPECT_FALSE(ReservedShortcuts::meaning({49, option}));
    // The panel's default here, Ctrl+Alt+Space, stays free to choose again.
    EXPECT_FALSE(ReservedShortcuts::meaning(AppSettings::defaults().shortcuts.togglePanel));
}
