#include "DaxelUI/Input/SystemHotKeys.hpp"

#include "DaxelUI/Input/ShortcutFormatter.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace daxel;
using namespace daxel::ui;
using namespace daxel::CarbonModifier;
namespace fs = std::filesystem;

TEST(DesktopKeyBindings, acceleratorsBecomeChords) {
    using DesktopKeyBindings::Binding;
    struct Case {
        const char* text;
        std::optional<Binding> binding;
    };
    const Case cases[] = {
        {"<Super>space", Binding{true, 49, control}},
        {"<Primary><Alt>t", Binding{true, 17, command | option}},
        {"<Control><Shift>Escape", Binding{true, 53, command | shift}},
        {"<Alt>F4", Binding{true, 118, option}},
        {"<Mod4>L", Binding{true, 37, control}},
        {"<Shift><Super>Left", Binding{true, 123, shift | control}},
        {"<Primary>KP_Enter", Binding{true, 76, command}},
        {"disabled", std::nullopt},
        {"", std::nullopt},
        {"<Super>XF86Keyboard", std::nullopt},
        {"<Super", std::nullopt},
        {"<Fancy>a", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopKeyBindings::parseAccelerator(c.text), c.binding) << c.text;
}

namespace {

const char* testSchema = R"(<schemalist>
  <schema id="org.gnome.desktop.wm.keybindings" path="/org/gnome/desktop/wm/keybindings/">
    <key name="switch-input-source" type="as"><default>['&lt;Super&gt;space', 'XF86Keyboard']</default></key>
    <key name="close" type="as"><default>['&lt;Alt&gt;F4']</default></key>
    <key name="toggle-fullscreen" type="as"><default>['disabled']</default></key>
  </schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys" path="/org/gnome/settings-daemon/plugins/media-keys/">
    <key name="calculator" type="s"><default>'&lt;Primary&gt;&lt;Alt&gt;c'</default></key>
    <key name="volume-step" type="i"><default>6</default></key>
  </schema>
</schemalist>
)";

}  // namespace

namespace {

/// Checks what the test schema binds and exits: 0 when all is as it says.
[[noreturn]] void checkAgainstTestSchema() {
    int failures = 0;
    const auto check = [&](bool ok, const char* what) {
        if (ok) return;
        ++failures;
        std::cerr << "wrong: " << what << std::endl;
    };
    const fs::path dir = fs::temp_directory_path() / ("daxel-schemas-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    std::ofstream(dir / "daxel-test.gschema.xml") << testSchema;
    check(std::system(("glib-compile-schemas '" + dir.string() + "'").c_str()) == 0, "the schema compiles");
    ::setenv("GSETTINGS_SCHEMA_DIR", dir.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir / "data").c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);

    const KeyboardShortcut superSpace{49, control};
    check(SystemHotKeys::isReservedBySystem(superSpace), "Super+Space is reserved");
    check(SystemHotKeys::isReservedBySystem({49, control | 0x400}), "Caps Lock is not a chord bit");
    check(SystemHotKeys::isReservedBySystem({118, option}), "Alt+F4 is reserved");
    check(SystemHotKeys::isReservedBySystem({8, command | option}), "a single-string binding is reserved");
    check(!SystemHotKeys::isReservedBySystem({49, control | shift}), "Shift+Super+Space is free");
    check(!SystemHotKeys::isReservedBySystem({49, option}), "Alt+Space is free");

    // The user turns the binding off.
    GSettings* settings = g_settings_new("org.gnome.desktop.wm.keybindings");
    const gchar* disabled[] = {"disabled", nullptr};
    check(g_settings_set_strv(settings, "switch-input-source", disabled), "the binding is turned off");
    check(!SystemHotKeys::isReservedBySystem(superSpace), "a disabled binding reserves nothing");
    const gchar* empty[] = {nullptr};
    check(g_settings_set_strv(settings, "close", empty), "the binding is emptied");
    check(!SystemHotKeys::isReservedBySystem({118, option}), "an empty binding reserves nothing");
    g_object_unref(settings);
    fs::remove_all(dir);
    std::cerr << (failures == 0 ? "all as the schema says" : "not as the schema says") << std::endl;
    std::exit(failures == 0 ? 0 : 1);
}

}  // namespace

// GLib reads the desktop's schemas and settings backend once per process, and other tests (a
// settings model checking a shortcut) may have read the machine's already: the checks run in a
// fresh process that sees only the compiled test schema, in memory, never the machine's dconf.
TEST(SystemHotKeys, enabledDesktopBindingsReserveTheirChords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkAgainstTestSchema(), ::testing::ExitedWithCode(0), "all as the schema says");
}

TEST(SystemHotKeys, noBindingsMeansNotReserved) {
    EXPECT_FALSE(SystemHotKeys::isReservedBySystem({49, control}, std::nullopt));
    const std::vector<DesktopKeyBindings::Binding> off{{false, 49, control}};
    EXPECT_FALSE(SystemHotKeys::isReservedBySystem({49, control}, off));
}
