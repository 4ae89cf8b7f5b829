// The desktop's dark or light choice, read from every place a Linux desktop keeps it: the order
// in which they decide, the XSETTINGS property's bytes, and, on the run's own display and
// settings, an XSETTINGS manager (made here, as xfsettingsd would be) whose theme the appearance
// follows as it changes and as a new manager takes over, beneath GSettings' choices.
#include "DaxelPlatform/Desktop/SystemAppearance.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gio/gio.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace daxel;
using appearance::DarkChoice;
using appearance::DarkSignals;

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

/// The bytes of an XSETTINGS property in either byte order: an integer, a colour and the strings.
std::string xsettingsBytes(const std::vector<std::pair<std::string, std::string>>& strings, bool mostFirst = false) {
    std::string out;
    auto card8 = [&](uint32_t v) { out.push_back(static_cast<char>(v & 0xff)); };
    auto card16 = [&](uint32_t v) {
        card8(mostFirst ? v >> 8 : v);
        card8(mostFirst ? v : v >> 8);
    };
    auto card32 = [&](uint32_t v) {
        card16(mostFirst ? v >> 16 : v);
        card16(mostFirst ? v : v >> 16);
    };
    auto pad = [&] { while (out.size() % 4) out.push_back('\0'); };
    auto header = [&](uint32_t type, const std::string& name) {
        card8(type);
        card8(0);
        card16(static_cast<uint32_t>(name.size()));
        out += name;
        pad();
        card32(7);  // the serial of its last change
    };
    card32(0);
    out[0] = mostFirst ? 1 : 0;
    card32(3);  // the serial
    card32(static_cast<uint32_t>(strings.size() + 2));
    header(0, "Net/DoubleClickTime");
    card32(400);
    header(2, "Gtk/Colour");
    card32(0xffff0000);
    card32(0x0000ffff);
    for (const auto& [name, value] : strings) {
        header(1, name);
        card32(static_cast<uint32_t>(value.size()));
        out += value;
        pad();
    }
    return out;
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

/// An XSETTINGS manager of the display's default screen, on a connection of its own.
class XSettingsManager {
public:
    XSettingsManager() {
        int screen = 0;
        connection_ = xcb_connect(nullptr, &screen);
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen; ++i) xcb_screen_next(&roots);
        root_ = roots.data->root;
        selection_ = atom("_XSETTINGS_S" + std::to_string(screen));
        settings_ = atom("_XSETTINGS_SETTINGS");
        manager_ = atom("MANAGER");
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~XSettingsManager() { xcb_disconnect(connection_); }

    void setTheme(const std::string& theme) {
        const auto bytes = xsettingsBytes({{"Net/ThemeName", theme}});
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, settings_, settings_, 8,
                            static_cast<uint32_t>(bytes.size()), bytes.data());
        xcb_flush(connection_);
    }
    /// Takes the selection and tells the root window's listeners, as a settings daemon does.
    void manage() {
        xcb_set_selection_owner(connection_, window_, selection_, XCB_CURRENT_TIME);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = root_;
        message.type = manager_;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = selection_;
        message.data.data32[2] = window_;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = reply->atom;
        std::free(reply);
        return a;
    }
    xcb_connection_t* connection_;
    xcb_window_t root_, window_;
    xcb_atom_t selection_, settings_, manager_;
};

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
