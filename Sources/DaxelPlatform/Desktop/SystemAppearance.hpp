#pragma once
// How the desktop is set to look: dark or light, reduced motion, reduced transparency and
// increased contrast.
//
// Linux desktops keep the dark choice in different places, read in this order, the first that
// decides winning: the settings portal's "color-scheme" (prefer dark or light; "no preference"
// decides nothing), GSettings' "color-scheme" when it is not "default", a GTK theme whose name
// ends in "-dark" (GSettings' "gtk-theme", then the XSETTINGS manager's "Net/ThemeName", which is
// where Xfce and other desktops without GNOME's schemas keep it), and last the colours of the
// caller's palette. Each is followed as it changes (the portal's SettingChanged signal, GSettings'
// change notification, the XSETTINGS window's property changes and a new settings manager), and
// the values name where the choice was found. "enable-animations" off is reduced motion, the
// accessibility "high-contrast" switch is increased contrast. No desktop has a transparency
// switch, so it always reads off. Main thread only: changes arrive through the thread's GLib main
// context.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

/// Where the dark or light choice was found.
enum class AppearanceSource { palette, portal, colorScheme, gtkTheme, xsettingsTheme };

struct AppearanceValues {
    bool dark = false;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increasedContrast = false;
    AppearanceSource darkSource = AppearanceSource::palette;
    /// What the source said: the scheme ("prefer-dark"), or the theme's name ("Adwaita-dark").
    std::string darkEvidence;
    bool operator==(const AppearanceValues&) const = default;
};

namespace appearance {

/// What each of the desktop's places holds; none where there is no such place or it is unset.
struct DarkSignals {
    /// The settings portal's org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer
    /// dark, 2 prefer light.
    std::optional<uint32_t> portalColorScheme;
    std::optional<std::string> colorScheme;     ///< GSettings org.gnome.desktop.interface color-scheme
    std::optional<std::string> gtkTheme;        ///< GSettings org.gnome.desktop.interface gtk-theme
    std::optional<std::string> xsettingsTheme;  ///< XSETTINGS Net/ThemeName
};

struct DarkChoice {
    bool dark = false;
    AppearanceSource source = AppearanceSource::palette;
    std::string evidence;
    bool operator==(const DarkChoice&) const = default;
};

/// The first place that decides, in the order above; the palette when none does.
DarkChoice chooseDark(const DarkSignals& signals, bool paletteIsDark);

/// Whether a GTK theme's name names its dark variant ("Adwaita-dark", "Greybird-Dark").
bool themeNameIsDark(std::string_view name);

/// The string setting `name` of an XSETTINGS property's bytes (either byte order); none when the
/// data holds no such string or is cut short.
std::optional<std::string> xsettingsString(std::string_view data, std::string_view name);

/// What GTK 3 finds of a theme: whether it is there at all (built in, or a folder holding a
/// "gtk-3.x/gtk.css") and whether it has a dark variant ("gtk-dark.css").
struct GtkThemeFiles {
    bool found = false;
    bool darkVariant = false;
    bool operator==(const GtkThemeFiles&) const = default;
};

/// The folders GTK 3 looks for themes in, in its order: $XDG_DATA_HOME/themes, ~/.themes, then
/// each of $XDG_DATA_DIRS/themes.
std::vector<std::string> gtkThemeFolders();
/// The theme `name` among GTK's built-in themes, then in `folders` (the first that holds it).
GtkThemeFiles gtkThemeFiles(std::string_view name, const std::vector<std::string>& folders);
/// Whether a GTK 3 program set to the theme `name`, asking for its dark variant or not, draws dark.
/// A theme GTK cannot find falls back to Adwaita's light variant, whatever is asked (only the
/// built-in names "Adwaita-dark" and "HighContrastInverse" stand for dark variants).
bool gtkThemeDrawsDark(std::string_view name, bool preferDark, const GtkThemeFiles& files);

/// GTK 3's own settings file ("settings.ini"): the user's ($XDG_CONFIG_HOME/gtk-3.0) key by key
/// over the system's ($XDG_CONFIG_DIRS, then /etc/gtk-3.0).
struct GtkSettingsFile {
    std::optional<std::string> themeName;  ///< gtk-theme-name
    std::optional<bool> preferDark;        ///< gtk-application-prefer-dark-theme
    bool operator==(const GtkSettingsFile&) const = default;
};
GtkSettingsFile gtkSettingsFile();

}  // namespace appearance

class SystemAppearance {
public:
    /// `paletteIsDark` answers for the scheme where the desktop stores none; it is asked once in
    /// the process, as the first watch is made, before the application has set a palette of its own.
    explicit SystemAppearance(std::function<bool()> paletteIsDark);
    ~SystemAppearance();
    SystemAppearance(const SystemAppearance&) = delete;
    SystemAppearance& operator=(const SystemAppearance&) = delete;

    AppearanceValues current() const;
    /// The GTK theme the display's settings manager gives GTK programs (XSETTINGS
    /// "Net/ThemeName"); none without a manager. Its changes are reported as the others are.
    std::optional<std::string> xsettingsTheme() const;
    /// Called with the new values after each change of one of the desktop's settings; replaces
    /// the previous callback.
    void onChange(std::function<void(const AppearanceValues&)> changed);

private:
    struct Watch;
    std::function<bool()> paletteIsDark_;
    std::unique_ptr<Watch> watch_;
};

}  // namespace daxel
