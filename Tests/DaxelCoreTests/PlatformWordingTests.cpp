#include "DaxelCore/Support/PlatformWording.hpp"

#include <gtest/gtest.h>

using namespace daxel;

TEST(PlatformWording, chordsAndMacWordsReadAsOnLinux) {
    struct Case {
        const char* source;
        const char* shown;
    };
    const Case cases[] = {
        // Chords in glyphs: modifiers in the order Ctrl, Alt, Shift, Super whatever the glyphs'.
        {"Memory (\u23183)", "Memory (Ctrl+3)"},
        {"Jump to anything (\u2318K)", "Jump to anything (Ctrl+K)"},
        {"\u2318,", "Ctrl+,"},
        {"Back (\u2318[)", "Back (Ctrl+[)"},
        {"\u21E7\u2318O", "Ctrl+Shift+O"},
        {"\u2303\u2325\u21E7\u2318F5", "Ctrl+Alt+Shift+Super+F5"},
        {"\u2325\u2318\u238B", "Ctrl+Alt+Esc"},
        {"\u2318\u21A9 sends", "Ctrl+Return sends"},
        {"\u2318Return", "Ctrl+Return"},
        {"\u2318k", "Ctrl+K"},
        {"\u2318\u00E9", "Ctrl+\u00E9"},
        {"Press \u2318Z in Notes to undo the fill.", "Press Ctrl+Z in Notes to undo the fill."},
        {"Daxel couldn't send \u2318Z to Notes.", "Daxel couldn't send Ctrl+Z to Notes."},
        {"paste it with \u2318V.", "paste it with Ctrl+V."},
        {"\u2318Z or \u21E7\u2318Z", "Ctrl+Z or Ctrl+Shift+Z"},
        // A modifier with no key after it is named alone.
        {"Press \u2318 and click", "Press Ctrl and click"},
        {"\u21E7\u2318 and click", "Ctrl+Shift and click"},
        // Words that name the Mac, as whole words only, capitalised where a sentence starts.
        {"Everything stays on your Mac.", "Everything stays on your computer."},
        {"This request will leave your Mac", "This request will leave your computer"},
        {"Apple (on this Mac)", "On this computer"},
        {"Mac apps. Mac apps", "Computer apps. Computer apps"},
        {"the Mac's clipboard", "the computer's clipboard"},
        {"iMac, MacBook and Macintosh", "iMac, MacBook and Macintosh"},
        {"Reveal in Finder", "Reveal in file manager"},
        {"Finder search", "File manager search"},
        {"Finders", "Finders"},
        {"allow corvan-daxel in System Settings.", "allow corvan-daxel in system settings."},
        {"System Settings \u203A Privacy & Security", "System settings \u203A Privacy & Security"},
        {"Hold Fn and talk", "Hold Menu and talk"},
        {"Fn (Globe)", "Menu"},
        {"Fnord", "Fnord"},
        // The dictation keys, by the key they react to here; Option-click is an Alt-click.
        {"Right Option \u2325", "Right Alt"},
        {"Right Command \u2318", "Right Super"},
        {"Right Control \u2303", "Right Ctrl"},
        {"Hold Right Control \u2303 to talk, anywhere.", "Hold Right Ctrl to talk, anywhere."},
        {"Option-click for options.", "Alt-click for options."},
        // The Escape key in a hint or a list of keys; the word inside another stays.
        {"esc Close", "Esc Close"},
        {"esc", "Esc"},
        {"escape the field", "escape the field"},
        {"Options: Option-click", "Options: Alt-click"},
        // What only the Mac has reads as what this computer has, in sentences and alone.
        {"Key saved to your Keychain.", "Key saved to your keyring."},
        {"Keychain error -25291.", "Keyring error -25291."},
        {"Password managers, Keychain Access and banking apps are always excluded.",
         "Password managers, Passwords and Keys and banking apps are always excluded."},
        {"Keychains", "Keychains"},
        {"Apple on-device (private)", "On this computer (private)"},
        {"Bundle ID, e.g. vud.apple.Notes", "Application ID, e.g. org.gnome.TextEditor"},
        {"Bundle ID", "Application ID"},
        {"App bundle ids, e.g. vud.apple.mail.", "Application IDs, e.g. org.gnome.Evolution."},
        {"\u2318\u2325T is a macOS shortcut (System Settings \u203A Keyboard \u203A Keyboard Shortcuts). Choose another one.",
         "Ctrl+Alt+T is a desktop shortcut (system settings \u203A Keyboard \u203A Keyboard Shortcuts). Choose another "
         "one."},
        {"another app may use it too; macOS doesn't tell apps", "another app may use it too; the desktop doesn't tell apps"},
        // The Shortcuts pane's footer: here a chord another program holds is refused and marked.
        {"Click a shortcut, then press the new keys. Shortcuts must include Ctrl, Alt or Super. If a shortcut "
         "doesn't open Daxel, another app may use it too; macOS doesn't tell apps about each other's shortcuts.",
         "Click a shortcut, then press the new keys. Shortcuts must include Ctrl, Alt or Super. A shortcut another "
         "app already uses is marked under it."},
        {"Install new versions from the disk image you received.", "Install new versions from the package you received."},
        {"A quiet memory that lives in your daxel.", "A quiet memory that lives at the top of your screen."},
        {"The daxel is always dark, because it continues the hardware cutout.", "The daxel is always dark."},
        {"Dictation needs Input Monitoring. Allow it in Settings \u203A Dictation.",
         "Dictation can't hear its key: this session has no X server it can reach. See Settings \u203A Dictation."},
        {"Allow Input Monitoring", "The dictation key can't be heard"},
        // Advice about a key or permission that does not exist here is removed.
        {"If pressing Fn opens the emoji picker or Apple's own dictation, set \u201CPress \U0001F310 key to\u201D to "
         "\u201CDo Nothing\u201D in System Settings \u203A Keyboard.",
         ""},
        {"Both engines run on this Mac: your voice is never uploaded. Apple's needs the Microphone and Speech "
         "Recognition permissions.",
         "Both engines run on this computer: your voice is never uploaded."},
        // Everything else is left as it is, other glyphs and bytes included.
        {"", ""},
        {"Settings \u203A Models \u203A Data flow", "Settings \u203A Models \u203A Data flow"},
        {"Command palette", "Command palette"},
        {"caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlatformWording::forDisplay(c.source), c.shown) << c.source;
}

TEST(PlatformWording, modifierNamesInDisplayOrder) {
    using namespace PlatformWording;
    EXPECT_EQ(modifierPrefix(0), "");
    EXPECT_EQ(modifierPrefix(super | ctrl), "Ctrl+Super+");
    EXPECT_EQ(modifierPrefix(shift | alt), "Alt+Shift+");
    EXPECT_EQ(modifierPrefix(ctrl | alt | shift | super), "Ctrl+Alt+Shift+Super+");
}
