#include "DaxelPlatform/Desktop/SystemAppearance.hpp"

#include <gio/gio.h>
#include <glib-unix.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace daxel {

namespace appearance {

DarkChoice chooseDark(const DarkSignals& signals, bool paletteIsDark) {
    if (signals.portalColorScheme == 1u) return {true, AppearanceSource::portal, "prefer-dark"};
    if (signals.portalColorScheme == 2u) return {false, AppearanceSource::portal, "prefer-light"};
    if (signals.colorScheme == "prefer-dark") return {true, AppearanceSource::colorScheme, "prefer-dark"};
    if (signals.colorScheme == "prefer-light") return {false, AppearanceSource::colorScheme, "prefer-light"};
    if (signals.gtkTheme && themeNameIsDark(*signals.gtkTheme)) return {true, AppearanceSource::gtkTheme, *signals.gtkTheme};
    if (signals.xsettingsTheme && themeNameIsDark(*signals.xsettingsTheme))
        return {true, AppearanceSource::xsettingsTheme, *signals.xsettingsTheme};
    return {paletteIsDark, AppearanceSource::palette, {}};
}

bool themeNameIsDark(std::string_view name) {
    constexpr std::string_view suffix = "-dark";
    if (name.size() <= suffix.size()) return false;
    const auto tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::optional<std::string> xsettingsString(std::string_view data, std::string_view name) {
    // The layout: byte order (0 least significant byte first), three bytes of padding, the
    // serial, the number of settings; then each setting: its type (0 integer, 1 string, 2
    // colour), a byte of padding, its name's length (16 bits), the name padded to 4 bytes, the
    // serial of its last change, and its value: 4 bytes, a 32-bit length and the string padded
    // to 4 bytes, or four 16-bit components.
    if (data.size() < 12) return std::nullopt;
    const bool mostFirst = data[0] != 0;
    std::size_t at = 0;
    auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(data[i])); };
    auto card16 = [&](std::size_t i) -> uint32_t { return mostFirst ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i); };
    auto card32 = [&](std::size_t i) -> uint32_t {
        return mostFirst ? byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3)
                         : byte(i + 3) << 24 | byte(i + 2) << 16 | byte(i + 1) << 8 | byte(i);
    };
    auto padded = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    const uint32_t count = card32(8);
    at = 12;
    for (uint32_t i = 0; i < count; ++i) {
        if (data.size() - at < 4) return std::nullopt;
        const uint32_t type = byte(at);
        const std::size_t nameLength = card16(at + 2);
        at += 4;
        if (data.size() - at < padded(nameLength) + 4) return std::nullopt;
        const std::string_view settingName = data.substr(at, nameLength);
        at += padded(nameLength) + 4;
        switch (type) {
            case 0:
                if (data.size() - at < 4) return std::nullopt;
                at += 4;
                break;
            case 1: {
                if (data.size() - at < 4) return std::nullopt;
                const std::size_t length = card32(at);
                at += 4;
                if (data.size() - at < padded(length)) return std::nullopt;
                if (settingName == name) return std::string(data.substr(at, length));
                at += padded(length);
                break;
            }
            case 2:
                if (data.size() - at < 8) return std::nullopt;
                at += 8;
                break;
            default: return std::nullopt;  // a type this reader does not know: the rest cannot be found
        }
    }
    return std::nullopt;
}

namespace {

bool isFile(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) != FALSE; }

/// The folders of the environment list `variable` (colon-separated), or of `fallback` when unset.
std::vector<std::string> listed(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    const std::string list = value && *value ? value : fallback;
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t end = std::min(list.find(':', at), list.size());
        if (end > at) out.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

/// $VARIABLE when set and not empty, else `home` under the home folder.
std::string baseFolder(const char* variable, const char* home) {
    if (const char* value = std::getenv(variable); value && *value) return value;
    const char* user = std::getenv("HOME");
    return std::string(user ? user : "") + "/" + home;
}

}  // namespace

std::vector<std::string> gtkThemeFolders() {
    std::vector<std::string> folders{baseFolder("XDG_DATA_HOME", ".local/share") + "/themes"};
    if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(std::string(home) + "/.themes");
    for (const auto& data : listed("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) folders.push_back(data + "/themes");
    return folders;
}

GtkThemeFiles gtkThemeFiles(std::string_view name, const std::vector<std::string>& folders) {
    // Built into GTK itself, before any folder is looked at.
    if (name == "Adwaita") return {true, true};
    if (name == "HighContrast") return {true, false};
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    for (const auto& folder : folders) {
        // GTK 3.24 reads the style sheets of "gtk-3.24", "gtk-3.22" … down to "gtk-3.0".
        for (int minor = 24; minor >= 0; minor -= 2) {
            const std::string base = folder + "/" + std::string(name) + "/gtk-3." + std::to_string(minor) + "/";
            if (isFile(base + "gtk.css")) return {true, isFile(base + "gtk-dark.css")};
        }
    }
    return {};
}

bool gtkThemeDrawsDark(std::string_view name, bool preferDark, const GtkThemeFiles& files) {
    if (!files.found) return name == "Adwaita-dark" || name == "HighContrastInverse";
    return themeNameIsDark(name) || (preferDark && files.darkVariant);
}

GtkSettingsFile gtkSettingsFile() {
    std::vector<std::string> files{baseFolder("XDG_CONFIG_HOME", ".config") + "/gtk-3.0/settings.ini"};
    for (const auto& config : listed("XDG_CONFIG_DIRS", "/etc/xdg")) files.push_back(config + "/gtk-3.0/settings.ini");
    files.push_back("/etc/gtk-3.0/settings.ini");
    GtkSettingsFile out;
    for (const auto& path : files) {
        GKeyFile* file = g_key_file_new();
        if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
            if (!out.themeName)
                if (gchar* theme = g_key_file_get_string(file, "Settings", "gtk-theme-name", nullptr)) {
                    out.themeName = theme;
                    g_free(theme);
                }
            GError* error = nullptr;
            const gboolean dark = g_key_file_get_boolean(file, "Settings", "gtk-application-prefer-dark-theme", &error);
            if (error) g_error_free(error);
            else if (!out.preferDark) out.preferDark = dark != FALSE;
        }
        g_key_file_free(file);
    }
    return out;
}

}  // namespace appearance

namespace {

constexpr const char* interfaceSchema = "org.gnome.desktop.interface";
constexpr const char* a11ySchema = "org.gnome.desktop.a11y.interface";
constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalSettings = "org.freedesktop.portal.Settings";
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";

// The settings of an installed schema holding `key`; none when either is missing (creating
// GSettings for a missing schema would abort the program).
GSettings* appearanceSettings(const char* schemaID, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
    if (!schema) return nullptr;
    GSettings* settings = g_settings_schema_has_key(schema, key) ? g_settings_new_full(schema, nullptr, nullptr) : nullptr;
    g_settings_schema_unref(schema);
    return settings;
}

/// The portal's color-scheme out of a reply or a signal's value: an unsigned number, perhaps
/// inside one or two variants (Read wraps it once more than ReadOne).
std::optional<uint32_t> portalScheme(GVariant* value) {
    GVariant* at = g_variant_ref(value);
    while (g_variant_is_of_type(at, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(at);
        g_variant_unref(at);
        at = inner;
    }
    std::optional<uint32_t> scheme;
    if (g_variant_is_of_type(at, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(at);
    g_variant_unref(at);
    return scheme;
}

/// Whether the palette the desktop gave the application is dark, asked of the first watch made
/// with a palette to ask: the application's own palette follows the dark choice from then on, and
/// asking it again when no setting decides would only echo the last choice back.
bool desktopPaletteIsDark(const std::function<bool()>& paletteIsDark) {
    static std::optional<bool> dark;
    if (!dark && paletteIsDark) dark = paletteIsDark();
    return dark.value_or(false);
}

}  // namespace

/// The XSETTINGS manager of the display's default screen and its "Net/ThemeName", followed on a
/// connection of its own whose events the GLib main context reads. (Of this file alone, but
/// outside the anonymous namespace: SystemAppearance::Watch, whose class the header declares,
/// holds one.)
class XSettingsTheme {
public:
    std::function<void()> changed;

    XSettingsTheme() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        if (!screens.rem) return;
        root_ = screens.data->root;
        selection_ = atom("_XSETTINGS_S" + std::to_string(screenNumber));
        settings_ = atom("_XSETTINGS_SETTINGS");
        manager_ = atom("MANAGER");
        if (!selection_ || !settings_ || !manager_) return;
        // A new manager announces itself to the root window's structure listeners.
        const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootMask);
        findOwner();
        theme_ = read();
        source_ = g_unix_fd_add(xcb_get_file_descriptor(connection_), G_IO_IN, &XSettingsTheme::readable, this);
    }
    ~XSettingsTheme() {
        if (source_) g_source_remove(source_);
        if (connection_) xcb_disconnect(connection_);
    }
    XSettingsTheme(const XSettingsTheme&) = delete;
    XSettingsTheme& operator=(const XSettingsTheme&) = delete;

    const std::optional<std::string>& theme() const { return theme_; }

private:
    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    void findOwner() {
        auto* reply = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
        owner_ = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        if (owner_ != XCB_WINDOW_NONE) {
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection_, owner_, XCB_CW_EVENT_MASK, &mask);
        }
        xcb_flush(connection_);
    }

    std::optional<std::string> read() {
        if (owner_ == XCB_WINDOW_NONE) return std::nullopt;
        // The whole property, up to a megabyte.
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, owner_, settings_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 18), nullptr);
        if (!reply) return std::nullopt;
        const std::string_view data(static_cast<const char*>(xcb_get_property_value(reply)),
                                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        auto theme = appearance::xsettingsString(data, "Net/ThemeName");
        std::free(reply);
        return theme;
    }

    static gboolean readable(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<XSettingsTheme*>(data);
        bool reread = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(self->connection_)) {
            switch (event->response_type & ~0x80) {
                case XCB_PROPERTY_NOTIFY: {
                    const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    if (e->window == self->owner_ && e->atom == self->settings_) reread = true;
                    break;
                }
                case XCB_DESTROY_NOTIFY:
                    if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == self->owner_) {
                        self->findOwner();
                        reread = true;
                    }
                    break;
                case XCB_CLIENT_MESSAGE: {
                    const auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
                    if (e->window == self->root_ && e->type == self->manager_ && e->data.data32[1] == self->selection_) {
                        self->findOwner();
                        reread = true;
                    }
                    break;
                }
                default: break;  // errors about a manager that went meanwhile, other windows' news
            }
            std::free(event);
        }
        if (xcb_connection_has_error(self->connection_)) {
            self->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        if (reread) {
            auto theme = self->read();
            if (theme != self->theme_) {
                self->theme_ = std::move(theme);
                if (self->changed) self->changed();
            }
        }
        return G_SOURCE_CONTINUE;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE, owner_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE, settings_ = XCB_ATOM_NONE, manager_ = XCB_ATOM_NONE;
    std::optional<std::string> theme_;
    guint source_ = 0;
};

struct SystemAppearance::Watch {
    SystemAppearance* owner = nullptr;
    GSettings* interface = nullptr;  // holds "color-scheme", "gtk-theme" and "enable-animations" when installed
    bool hasColorScheme = false;
    bool hasGtkTheme = false;
    bool hasAnimations = false;
    GSettings* a11y = nullptr;
    std::vector<std::pair<GSettings*, gulong>> handlers;
    GDBusConnection* bus = nullptr;
    guint portalSubscription = 0;
    GCancellable* portalCall = nullptr;
    std::optional<uint32_t> portalScheme;
    std::unique_ptr<XSettingsTheme> xsettings;
    std::function<void(const AppearanceValues&)> changed;

    void report() {
        if (changed) changed(owner->current());
    }
    static void onChanged(GSettings*, const char*, gpointer data) { static_cast<Watch*>(data)->report(); }

    static void onPortalSetting(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                GVariant* parameters, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        const gchar* space = nullptr;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
        g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
        if (std::strcmp(space, appearanceNamespace) == 0 && std::strcmp(key, "color-scheme") == 0) {
            watch->portalScheme = daxel::portalScheme(value);
            watch->report();
        }
        g_variant_unref(value);
    }

    /// The portal's answer to ReadOne (or to Read, for a portal older than ReadOne).
    void takePortalReply(GVariant* reply) {
        if (!reply) return;
        if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(v)"))) {
            GVariant* value = g_variant_get_child_value(reply, 0);
            portalScheme = daxel::portalScheme(value);
            g_variant_unref(value);
        }
        g_variant_unref(reply);
    }
    static void onPortalReply(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (error) {
            const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_error_free(error);
            if (cancelled) return;  // the watch is gone
        }
        auto* watch = static_cast<Watch*>(data);
        g_clear_object(&watch->portalCall);
        if (!reply) return;
        watch->takePortalReply(reply);
        watch->report();
    }

    /// Reads the portal's scheme now when the portal runs; when it would first have to be started,
    /// asks without waiting and reports the answer as a change.
    void askPortal() {
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) return;
        portalSubscription = g_dbus_connection_signal_subscribe(bus, portalName, portalSettings, "SettingChanged",
                                                                portalPath, appearanceNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                &Watch::onPortalSetting, this, nullptr);
        GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", portalName),
                                                      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 500, nullptr, nullptr);
        gboolean running = FALSE;
        if (owned) {
            g_variant_get(owned, "(b)", &running);
            g_variant_unref(owned);
        }
        if (running) {
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_sync(bus, portalName, portalPath, portalSettings, "ReadOne",
                                                          g_variant_new("(ss)", appearanceNamespace, "color-scheme"),
                                                          G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
            if (error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD))
                reply = g_dbus_connection_call_sync(bus, portalName, portalPath, portalSettings, "Read",
                                                    g_variant_new("(ss)", appearanceNamespace, "color-scheme"),
                                                    G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
            if (error) g_error_free(error);
            takePortalReply(reply);
            return;
        }
        portalCall = g_cancellable_new();
        g_dbus_connection_call(bus, portalName, portalPath, portalSettings, "ReadOne",
                               g_variant_new("(ss)", appearanceNamespace, "color-scheme"), G_VARIANT_TYPE("(v)"),
                               G_DBUS_CALL_FLAGS_NONE, 5000, portalCall, &Watch::onPortalReply, this);
    }

    ~Watch() {
        for (auto [settings, handler] : handlers) g_signal_handler_disconnect(settings, handler);
        if (interface) g_object_unref(interface);
        if (a11y) g_object_unref(a11y);
        if (portalCall) {
            g_cancellable_cancel(portalCall);
            g_object_unref(portalCall);
        }
        if (bus) {
            if (portalSubscription) g_dbus_connection_signal_unsubscribe(bus, portalSubscription);
            g_object_unref(bus);
        }
    }
};

SystemAppearance::SystemAppearance(std::function<bool()> paletteIsDark)
    : paletteIsDark_(std::move(paletteIsDark)), watch_(std::make_unique<Watch>()) {
    watch_->owner = this;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, interfaceSchema, TRUE) : nullptr) {
        watch_->hasColorScheme = g_settings_schema_has_key(schema, "color-scheme");
        watch_->hasGtkTheme = g_settings_schema_has_key(schema, "gtk-theme");
        watch_->hasAnimations = g_settings_schema_has_key(schema, "enable-animations");
        if (watch_->hasColorScheme || watch_->hasGtkTheme || watch_->hasAnimations)
            watch_->interface = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_unref(schema);
    }
    watch_->a11y = appearanceSettings(a11ySchema, "high-contrast");
    for (GSettings* settings : {watch_->interface, watch_->a11y}) {
        if (!settings) continue;
        const gulong handler = g_signal_connect(settings, "changed", G_CALLBACK(&Watch::onChanged), watch_.get());
        watch_->handlers.emplace_back(settings, handler);
    }
    watch_->askPortal();
    if (std::getenv("DISPLAY")) {
        watch_->xsettings = std::make_unique<XSettingsTheme>();
        watch_->xsettings->changed = [watch = watch_.get()] { watch->report(); };
    }
    (void)desktopPaletteIsDark(paletteIsDark_);
    // Some backends report changes only of keys read at least once.
    (void)current();
}

SystemAppearance::~SystemAppearance() = default;

AppearanceValues SystemAppearance::current() const {
    AppearanceValues values;
    appearance::DarkSignals signals;
    signals.portalColorScheme = watch_->portalScheme;
    auto stringKey = [&](bool has, const char* key) -> std::optional<std::string> {
        if (!watch_->interface || !has) return std::nullopt;
        gchar* value = g_settings_get_string(watch_->interface, key);
        std::optional<std::string> out;
        if (value) out = value;
        g_free(value);
        return out;
    };
    signals.colorScheme = stringKey(watch_->hasColorScheme, "color-scheme");
    signals.gtkTheme = stringKey(watch_->hasGtkTheme, "gtk-theme");
    signals.xsettingsTheme = xsettingsTheme();
    // The palette is asked only when nothing else decides.
    auto choice = appearance::chooseDark(signals, false);
    if (choice.source == AppearanceSource::palette) choice.dark = desktopPaletteIsDark(paletteIsDark_);
    values.dark = choice.dark;
    values.darkSource = choice.source;
    values.darkEvidence = std::move(choice.evidence);
    if (watch_->interface && watch_->hasAnimations)
        values.reduceMotion = g_settings_get_boolean(watch_->interface, "enable-animations") == FALSE;
    if (watch_->a11y) values.increasedContrast = g_settings_get_boolean(watch_->a11y, "high-contrast") != FALSE;
    return values;
}

std::optional<std::string> SystemAppearance::xsettingsTheme() const {
    return watch_->xsettings ? watch_->xsettings->theme() : std::nullopt;
}

void SystemAppearance::onChange(std::function<void(const AppearanceValues&)> changed) {
    watch_->changed = std::move(changed);
}

}  // namespace daxel
