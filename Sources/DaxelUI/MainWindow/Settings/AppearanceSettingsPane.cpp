#include "DaxelUI/MainWindow/Settings/AppearanceSettingsPane.hpp"

#include "DaxelCore/Support/URLComponents.hpp"

#include <algorithm>

namespace daxel::ui::AppearanceSettingsPane {

Rows rows(const AppearanceValues& values) {
    return {values.dark ? "Dark" : "Light", values.reduceMotion ? "On: cross-fades instead of movement" : "Off",
            values.reduceTransparency ? "On: solid surfaces" : "Off",
            values.increasedContrast ? "On: stronger text and borders" : "Off"};
}

std::string appearanceSource(const AppearanceValues& values) {
    switch (values.darkSource) {
        case AppearanceSource::portal:
            return std::string("Settings portal color scheme: ") + (values.dark ? "prefer dark" : "prefer light");
        case AppearanceSource::colorScheme: return "GSettings color-scheme: " + values.darkEvidence;
        case AppearanceSource::gtkTheme: return "GSettings gtk-theme: " + values.darkEvidence;
        case AppearanceSource::xsettingsTheme: return "XSETTINGS Net/ThemeName: " + values.darkEvidence;
        case AppearanceSource::palette: break;
    }
    return std::string("No desktop setting; the window colours are ") + (values.dark ? "dark" : "light");
}

bool open(std::string_view url, const std::function<bool(const std::string&)>& openSettings) {
    const std::string text(url);
    // An address holds no blanks or control characters and names its scheme.
    const bool plain = std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; });
    const auto parsed = plain ? URLComponents::parse(text) : std::nullopt;
    if (!parsed || !parsed->scheme() || !openSettings) return false;
    return openSettings(text);
}

std::string_view whereToChange(std::string_view url) {
    if (url == accessibilityDisplaySettingsURL)
        return "No accessibility settings program is installed on this desktop. Reduce motion follows "
               "\u201Cenable-animations\u201D in org.gnome.desktop.interface, and Increase contrast follows "
               "\u201Chigh-contrast\u201D in org.gnome.desktop.a11y.interface: change them with dconf-editor, or "
               "in a terminal with \u201Cgsettings set org.gnome.desktop.interface enable-animations false\u201D.";
    return "No appearance settings program is installed on this desktop. To switch between light and dark, set "
           "\u201Ccolor-scheme\u201D in org.gnome.desktop.interface: in a terminal, \u201Cgsettings set "
           "org.gnome.desktop.interface color-scheme prefer-dark\u201D (or \u201Cdefault\u201D for light).";
}

}  // namespace daxel::ui::AppearanceSettingsPane
