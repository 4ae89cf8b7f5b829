#pragma once
// The tray item: a StatusNotifierItem of its own on D-Bus whenever the desktop runs a watcher
// (registered again each time the watcher's name gains an owner, so a panel started after the
// application, or started again, shows it), else an XEmbed icon through QSystemTrayIcon. An image
// file is a template (its shape is its alpha), which no Linux tray tints: the item draws it
// itself in the ink of the panel it stands on, dark on a light panel and light on a dark one, and
// draws it again when what the panel shows changes. GNOME Shell's top bar is dark in either
// scheme; the panels of Xfce and GNOME Flashback draw with the GTK theme in use, dark only where
// that theme is dark or has a dark variant that is asked for (Xfce's panel asks for it while its
// own dark mode is on). Which panel draws is told by the program that hosts the item (the owner
// of a StatusNotifierHost name or of the watcher's), whichever desktop the session names: Xfce's
// panel hosting under GNOME Flashback follows its own dark mode too. On a panel of which nothing is known the template is drawn dark with a
// light outline, which stands out on a light panel and on a dark one. A themed icon name is shown
// as the theme has it.

#include "DaxelUI/AppKit/TrayHost.hpp"
#include "DaxelPlatform/Desktop/SystemAppearance.hpp"

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace daxel::ui {

class QtTrayHost final : public TrayHost {
public:
    /// Made on the GUI thread; the item shows once it has a button.
    QtTrayHost();
    ~QtTrayHost() override;

    bool isAvailable() const override;
    void setButton(const TrayButton& button) override;
    void setClickHandler(ClickHandler handler) override;

    /// The ink a template image is drawn in on a panel, dark or light.
    static QColor ink(bool darkPanel);
    /// The template's shape (its alpha) in the ink of a dark or a light panel, or, for a panel
    /// of which nothing is known, in the light panel's ink inside an outline in the dark one's.
    static QImage inked(const QImage& shape, std::optional<bool> darkPanel);

    /// What tells how the desktop's panel looks.
    struct PanelSignals {
        /// XDG_CURRENT_DESKTOP, a colon-separated list.
        std::string currentDesktop;
        /// The program that hosts the item ("xfce4-panel", "gnome-panel", "gnome-shell", ...);
        /// empty when none is known, and then the desktop's name tells.
        std::string hostPanel;
        /// Xfce's panel's own dark mode; none when the panel does not say.
        std::optional<bool> panelDarkMode;
        /// The theme the display's settings manager gives GTK programs; none without a manager.
        std::optional<std::string> xsettingsTheme;
        /// GTK's settings file, for the theme without a manager and the dark variant's choice.
        appearance::GtkSettingsFile settingsFile;
        /// What GTK finds of a theme; the theme folders when not given.
        std::function<appearance::GtkThemeFiles(std::string_view)> themeFiles;
    };
    /// Whether the panel is dark; none when the desktop's panel is not one whose look is known.
    static std::optional<bool> panelIsDark(const PanelSignals& signals);
    /// The panel program that hosts tray items on the session bus now: the owner of the first
    /// StatusNotifierHost name, else of the watcher's, each named by its process or the nearest
    /// of its parents that is a known panel ("xfce4-panel" for the notification area's own
    /// process); empty when none is known.
    static std::string hostingPanel();
    /// Of a process and its parents, the nearest one that is a known panel program.
    static std::string panelProgram(long pid);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace daxel::ui
