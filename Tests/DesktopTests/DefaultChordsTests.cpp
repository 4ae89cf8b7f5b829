// The default chords are ones the common Linux desktops leave free: none is among the default key
// bindings of GNOME, KDE Plasma and Xfce (tables below, with where they come from), nor among
// those of the test desktop's openbox (read from its rc.xml), and under openbox every default is
// grabbed.

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Support/PlatformWording.hpp"
#include "DaxelPlatform/HotKeys/Linux/X11HotKeySystem.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace daxel;

/// A chord as a Linux user reads it: "Ctrl+Alt+Space".
std::string written(const KeyboardShortcut& chord) {
    namespace W = PlatformWording;
    unsigned modifiers = 0;
    if (chord.modifiers & 0x100) modifiers |= W::ctrl;
    if (chord.modifiers & 0x800) modifiers |= W::alt;
    if (chord.modifiers & 0x200) modifiers |= W::shift;
    if (chord.modifiers & 0x1000) modifiers |= W::super;
    const std::string key = chord.keyCode == 49 ? "Space" : chord.keyCode == 2 ? "D" : "?";
    return W::modifierPrefix(modifiers) + key;
}

struct DefaultChord {
    const char* action;
    KeyboardShortcut chord;
};

std::vector<DefaultChord> defaultChords() {
    const auto s = AppSettings::defaults().shortcuts;
    return {{"open Daxel", s.togglePanel}, {"open the main window", s.openMainWindow}, {"fill the field", s.fillFocusedField}};
}

/// The default bindings of the common desktops that use Space or D with modifiers, written as
/// this system writes chords (Meta is Super).
struct DesktopBinding {
    const char* desktop;
    const char* chord;
    const char* what;
};
// GNOME: gsettings-desktop-schemas 43 (org.gnome.desktop.wm.keybindings: activate-window-menu,
// switch-input-source, switch-input-source-backward, show-desktop unbound).
// KDE Plasma 5.27: KWin's and KRunner's default global shortcuts (Window Operations Menu, KRunner,
// Show Desktop, Activities).
// Xfce 4.18: xfwm4's default keys (popup_menu_key, show_desktop_key) and xfce4-settings'
// default application shortcuts.
constexpr DesktopBinding desktopBindings[] = {
    {"GNOME", "Alt+Space", "window menu"},
    {"GNOME", "Super+Space", "next input source"},
    {"GNOME", "Shift+Super+Space", "previous input source"},
    {"KDE Plasma", "Alt+Space", "KRunner"},
    {"KDE Plasma", "Alt+F3", "window operations menu"},
    {"KDE Plasma", "Super+D", "show desktop"},
    {"KDE Plasma", "Super+Q", "activities"},
    {"Xfce", "Alt+Space", "window menu"},
    {"Xfce", "Ctrl+Alt+D", "show desktop"},
    {"openbox", "Alt+Space", "client menu"},
};

/// The chords of the key bindings in an openbox rc.xml, written as this system writes chords.
std::set<std::string> openboxChords(const std::string& rcXml) {
    std::set<std::string> chords;
    const std::regex keybind(R"re(<keybind\s+key="([^"]+)")re");
    for (auto it = std::sregex_iterator(rcXml.begin(), rcXml.end(), keybind); it != std::sregex_iterator(); ++it) {
        std::string spec = (*it)[1];
        unsigned modifiers = 0;
        namespace W = PlatformWording;
        while (spec.size() > 2 && spec[1] == '-') {
            switch (spec[0]) {
                case 'C': modifiers |= W::ctrl; break;
                case 'A': modifiers |= W::alt; break;
                case 'S': modifiers |= W::shift; break;
                case 'W': modifiers |= W::super; break;
                default: break;
            }
            spec.erase(0, 2);
        }
        if (!spec.empty() && spec[0] >= 'a' && spec[0] <= 'z') spec[0] = static_cast<char>(spec[0] - 'a' + 'A');
        chords.insert(W::modifierPrefix(modifiers) + spec);
    }
    return chords;
}

TEST(LinuxDesktopDefaultChords, NoneIsBoundByTheCommonDesktops) {
    const auto defaults = defaultChords();
    EXPECT_EQ(written(defaults[0].chord), "Ctrl+Alt+Space");
    for (const auto& binding : desktopBindings)
        for (const auto& chord : defaults)
            EXPECT_NE(written(chord.chord), binding.chord)
                << chord.action << " is " << binding.desktop << "'s " << binding.what;

    // The test desktop's openbox runs with its shipped configuration (its home has none).
    std::ifstream file("/etc/xdg/openbox/rc.xml");
    ASSERT_TRUE(file) << "openbox's rc.xml is missing";
    const auto bound = openboxChords(std::string(std::istreambuf_iterator<char>(file), {}));
    ASSERT_TRUE(bound.contains("Alt+Space")) << "the reading of rc.xml found the window menu";
    ASSERT_TRUE(bound.contains("Ctrl+Alt+Left"));
    for (const auto& chord : defaults) EXPECT_FALSE(bound.contains(written(chord.chord))) << chord.action;
}

TEST(LinuxDesktopDefaultChords, EveryDefaultIsGrabbedUnderOpenbox) {
    X11HotKeySystem system([](std::function<void()>) {});
    uint32_t id = 1;
    for (const auto& chord : defaultChords()) {
        auto ref = system.registerHotKey(chord.chord.keyCode, chord.chord.modifiers, {fourCharCode("TEST"), id++});
        EXPECT_TRUE(ref) << chord.action << " (" << written(chord.chord) << ")";
        if (ref) system.unregisterHotKey(*ref);
    }
    // The chord the defaults once had is the window manager's.
    EXPECT_FALSE(system.registerHotKey(KeyboardShortcut::defaultToggle().keyCode,
                                       KeyboardShortcut::defaultToggle().modifiers, {fourCharCode("TEST"), 9}));
}

}  // namespace
