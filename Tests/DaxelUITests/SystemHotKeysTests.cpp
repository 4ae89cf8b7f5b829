#include "DaxelUI/Input/SystemHotKeys.hpp"

#include "DaxelUI/Input/ShortcutFormatter.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// The desktop's schemas are read once per process; under ctest every test runs in a process of
// its own, and this is the only test here that reads them.
TEST(SystemHotKeys, enabledDesktopBindingsReserveTheirChords) {
    const fs::path dir = fs::temp_directory_path() / ("daxel-schemas-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    std::ofstream(dir / "daxel-test.gschema.xml") << testSchema;
    ASSERT_EQ(std::system(("glib-compile-schemas '" + dir.string() + "'").c_str()), 0);
    // Only the compiled test schema: no schema of the machine takes part.
    ::setenv("GSETTINGS_SCHEMA_DIR", dir.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir / "data").c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);

    const KeyboardShortcut superSpace{49, control};
    EXPECT_TRUE(SystemHotKeys::isReservedBySystem(superSpace));
    EXPECT_TRUE(SystemHotKeys::isReservedBySystem({49, control | 0x400}));  // Caps Lock is not a chord bit
    EXPECT_TRUE(SystemHotKeys::isReservedBySystem({118, option}));
    EXPECT_TRUE(SystemHotKeys::isReservedBySystem({8, command | option}));  // a single-string binding
    EXPECT_FALSE(SystemHotKeys::isReservedBySystem({49, control | shift}));
    EXPECT_FALSE(SystemHotKeys::isReservedBySystem({49, option}));

    // The user turns the binding off.
    GSettings* settings = g_settings_new("org.gnome.desktop.wm.keybindings");
    const gchar* disabled[] = {"disabled", nullptr};
    ASSERT_TRUE(g_settings_set_strv(settings, "switch-input-source", disabled));
    EXPECT_FALSE(SystemHotKeys::isReservedBySystem(superSpace));
    const gchar* empty[] = {nullptr};
    ASSERT_TRUE(g_settings_set_strv(settings, "close", empty));
    EXPECT_FALSE(SystemHotKeys::isReservedBySystem({118, option}));
    g_object_unref(settings);
    fs::remove_all(dir);
}

TEST(SystemHotKeys, noBindingsMeansNotReserved) {
    EXPECT_FALSE(SystemHotKeys::isReservedBySystem({49, control}, std::nullopt));
    const std::vector<DesktopKeyBindings::Binding> off{{false, 49, control}};
    EXPECT_FALSE(SystemHotKeys::isReservedBySystem({49, control}, off));
}
