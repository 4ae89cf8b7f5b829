// The desktop's dark or light choice, read from every place a Linux desktop keeps it: the order
// in which they decide, the XSETTINGS property's bytes, and, on the run's own display and
// settings, an XSETTINGS manager (made here, as xfsettingsd would be) whose theme the appearance
// follows as it changes and as a new manager takes over, beneath GSettings' choices.
#include "DaxelPlatform/Desktop/SystemAppearance.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/XSettingsManager.hpp"

#include <gio/gio.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace daxel;
using appearance::DarkChoice;
using appearance::DarkSignals;
using daxel::desktoptests::XSettingsManager;
using daxel::desktoptests::xsettingsBytes;

namespace {

TEST(LinuxDesktopAppearance, theFirstPlaceThatDecidesWinsAndThePaletteIsLast) {
    using S = AppearanceSource;
    struct Case {
        const char* what;
        DarkSignals signals;
        bool palette;
        DarkChoice expected;
    };
    const Case cases[] = {
        {"nothing set", {}, true, {true, S::palette, ""}},
        {"the portal prefers dark over a light GSettings", {1u, "prefer-light", "Adwaita", std::nullopt}, false,
         {true, S::portal, "prefer-dark"}},
        {"the portal prefers light over a dark theme", {2u, std::nullopt, "Adwaita-dark", "Adwaita-dark"}, true,
         {false, S::portal, "prefer-light"}},
        {"the portal without a preference leaves it to GSettings", {0u, "prefer-dark", std::nullopt, std::nullopt}, false,
         {true, S::colorScheme, "prefer-dark"}},
        {"prefer-light decides against a dark palette", {std::nullopt, "prefer-light", std::nullopt, std::nullopt}, true,
         {false, S::colorScheme, "prefer-light"}},
        {"default leaves it to the GTK theme", {std::nullopt, "default", "Adwaita-dark", std::nullopt}, false,
         {true, S::gtkTheme, "Adwaita-dark"}},
        {"Xfce: GSettings' default theme, XSETTINGS' dark one", {std::nullopt, "default", "Adwaita", "Greybird-Dark"}, false,
         {true, S::xsettingsTheme, "Greybird-Dark"}},
        {"a light theme decides nothing", {std::nullopt, "default", "Adwaita", "Adwaita"}, true, {true, S::palette, ""}},
        {"a name that only holds dark", {std::nullopt, std::nullopt, "darkness", "-dark"}, false, {false, S::palette, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(appearance::chooseDark(c.signals, c.palette), c.expected) << c.what;
}


TEST(LinuxDesktopAppearance, theThemeNameIsReadOutOfXSettingsBytesInEitherOrder) {
    const std::vector<std::pair<std::string, std::string>> settings{{"Net/IconThemeName", "elementary"},
                                                                     {"Net/ThemeName", "Adwaita-dark"}};
    for (bool mostFirst : {false, true}) {
        const auto bytes = xsettingsBytes(settings, mostFirst);
        EXPECT_EQ(appearance::xsettingsString(bytes, "Net/ThemeName"), "Adwaita-dark") << mostFirst;
        EXPECT_EQ(appearance::xsettingsString(bytes, "Net/IconThemeName"), "elementary");
        EXPECT_EQ(appearance::xsettingsString(bytes, "Gtk/Colour"), std::nullopt) << "a colour is no string";
        EXPECT_EQ(appearance::xsettingsString(bytes, "Net/CursorThemeName"), std::nullopt);
        // Cut anywhere before the theme's last byte, the data yields no theme and reads nothing beyond.
        for (std::size_t cut = 0; cut + 4 < bytes.size(); ++cut)
            EXPECT_NE(appearance::xsettingsString(bytes.substr(0, cut), "Net/ThemeName"), "Adwaita-dark") << cut;
    }
    EXPECT_EQ(appearance::xsettingsString(std::string(12, '\0'), "Net/ThemeName"), std::nullopt) << "no settings";
    EXPECT_TRUE(appearance::themeNameIsDark("Greybird-Dark"));
    EXPECT_FALSE(appearance::themeNameIsDark("Adwaita-darker"));
}


/// A folder of the test's own, removed with it.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gtk-themes-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
    void write(const std::filesystem::path& relative, const std::string& text = "") const {
        std::filesystem::create_directories((path / relative).parent_path());
        std::ofstream(path / relative) << text;
    }
};

// What GTK 3 finds of a theme: built in before any folder, then the first folder holding a
// GTK 3 style sheet of it; a theme with only a GTK 2 style (as Debian's "Xfce") is not found.
TEST(LinuxDesktopAppearance, aGtkThemeIsFoundWhereGtkLooksAndItsDarkVariantWithIt) {
    TemporaryFolder user, system;
    user.write("Xfce/gtk-2.0/gtkrc");
    system.write("Xfce/gtk-2.0/gtkrc");
    user.write("Greybird/gtk-3.0/gtk.css");
    system.write("Greybird/gtk-3.0/gtk.css");
    system.write("Greybird/gtk-3.0/gtk-dark.css");
    system.write("Arc/gtk-3.20/gtk.css");
    system.write("Arc/gtk-3.20/gtk-dark.css");
    system.write("Odd/gtk-3.19/gtk.css");
    const std::vector<std::string> folders{user.path.string(), system.path.string()};
    struct Case {
        const char* name;
        appearance::GtkThemeFiles files;
    };
    const Case cases[] = {
        {"Adwaita", {true, true}},  {"HighContrast", {true, false}}, {"Xfce", {false, false}},
        {"Greybird", {true, false}}, {"Arc", {true, true}},           {"Odd", {false, false}},
        {"Nowhere", {false, false}}, {"", {false, false}},           {"../Greybird", {false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(appearance::gtkThemeFiles(c.name, folders), c.files) << c.name;

    struct Look {
        const char* name;
        bool preferDark;
        appearance::GtkThemeFiles files;
        bool dark;
    };
    const Look looks[] = {
        {"Adwaita", false, {true, true}, false},      {"Adwaita", true, {true, true}, true},
        {"Greybird", true, {true, false}, false},     {"Greybird-Dark", false, {true, false}, true},
        {"Xfce", true, {false, false}, false},        {"Nowhere-dark", false, {false, false}, false},
        {"Adwaita-dark", false, {false, false}, true}, {"HighContrastInverse", false, {false, false}, true},
    };
    for (const auto& l : looks)
        EXPECT_EQ(appearance::gtkThemeDrawsDark(l.name, l.preferDark, l.files), l.dark) << l.name << " " << l.preferDark;
}

// GTK's settings file, key by key: the user's over the system's.
TEST(LinuxDesktopAppearance, theGtkSettingsFileIsReadUserFirstKeyByKey) {
    TemporaryFolder user, system;
    const auto set = [](const char* variable, const std::string& value) { setenv(variable, value.c_str(), 1); };
    const char* savedHome = std::getenv("XDG_CONFIG_HOME");
    const char* savedDirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string home = savedHome ? savedHome : "", dirs = savedDirs ? savedDirs : "";
    set("XDG_CONFIG_HOME", user.path.string());
    set("XDG_CONFIG_DIRS", system.path.string());
    EXPECT_EQ(appearance::gtkSettingsFile().preferDark, std::nullopt) << "no file";
    system.write("gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Greybird\ngtk-application-prefer-dark-theme=1\n");
    EXPECT_EQ(appearance::gtkSettingsFile(), (appearance::GtkSettingsFile{"Greybird", true}));
    user.write("gtk-3.0/settings.ini", "[Settings]\ngtk-application-prefer-dark-theme=false\n");
    EXPECT_EQ(appearance::gtkSettingsFile(), (appearance::GtkSettingsFile{"Greybird", false}));
    user.write("gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=maybe\n");
    EXPECT_EQ(appearance::gtkSettingsFile(), (appearance::GtkSettingsFile{"Adwaita", true})) << "an unreadable choice is skipped";
    if (savedHome) set("XDG_CONFIG_HOME", home); else unsetenv("XDG_CONFIG_HOME");
    if (savedDirs) set("XDG_CONFIG_DIRS", dirs); else unsetenv("XDG_CONFIG_DIRS");
}

/// Runs the GLib main context until the latest reported values satisfy `done`, ten seconds at most.
template <class F>
bool reported(const std::optional<AppearanceValues>& latest, F&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(latest && done(*latest))) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(LinuxDesktopAppearance, anXSettingsManagersThemeIsFollowedBeneathGSettings) {
    GSettings* interface = desktoptests::resetInterfaceSettings();
    if (!interface) GTEST_SKIP() << "the desktop's GSettings schemas are not installed";
    g_settings_sync();

    XSettingsManager first;
    first.setTheme("Adwaita-dark");
    first.manage();
    SystemAppearance appearance([] { return false; });
    std::optional<AppearanceValues> latest = appearance.current();
    appearance.onChange([&](const AppearanceValues& v) { latest = v; });
    EXPECT_TRUE(latest->dark) << "Xfce's way: the theme in XSETTINGS, color-scheme left at default";
    EXPECT_EQ(latest->darkSource, AppearanceSource::xsettingsTheme);
    EXPECT_EQ(latest->darkEvidence, "Adwaita-dark");

    first.setTheme("Adwaita");
    EXPECT_TRUE(reported(latest, [](const AppearanceValues& v) { return !v.dark && v.darkSource == AppearanceSource::palette; }))
        << "the light theme is followed live";

    {
        XSettingsManager second;
        second.setTheme("Greybird-Dark");
        second.manage();
        EXPECT_TRUE(reported(latest, [](const AppearanceValues& v) { return v.dark && v.darkEvidence == "Greybird-Dark"; }))
            << "a new manager's theme is read";
        g_settings_set_string(interface, "color-scheme", "prefer-light");
        EXPECT_TRUE(reported(latest, [](const AppearanceValues& v) {
            return !v.dark && v.darkSource == AppearanceSource::colorScheme;
        })) << "GSettings' own choice comes before any theme";
        g_settings_reset(interface, "color-scheme");
        g_settings_set_string(interface, "gtk-theme", "Arc-Dark");
        EXPECT_TRUE(reported(latest, [](const AppearanceValues& v) { return v.darkSource == AppearanceSource::gtkTheme; }));
        EXPECT_EQ(latest->darkEvidence, "Arc-Dark") << "GSettings' theme comes before XSETTINGS'";
        g_settings_reset(interface, "gtk-theme");
    }
    EXPECT_TRUE(reported(latest, [](const AppearanceValues& v) { return v.darkSource == AppearanceSource::palette; }))
        << "with the second manager gone, no theme is read";
    g_settings_sync();
    g_object_unref(interface);
}

}  // namespace
