#pragma once
// The tray item over QSystemTrayIcon: a StatusNotifierItem on D-Bus where the desktop runs a
// watcher, else an XEmbed icon. An image file is a template (its shape is its alpha), which no
// Linux tray tints: the item draws it itself in the ink of the panel it stands on, dark on a
// light panel and light on a dark one, and draws it again when the desktop's dark choice changes.
// GNOME Shell's top bar is dark in either scheme, and so is Xfce's panel while its own dark mode
// is on (as Xfce ships it), whatever the theme; the item follows that switch too. A themed icon
// name is shown as the theme has it.

#include "DaxelUI/AppKit/TrayHost.hpp"

#include <QColor>

#include <memory>
#include <optional>
#include <string>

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
    /// Whether the panel is dark: always under GNOME Shell (`currentDesktop` is
    /// XDG_CURRENT_DESKTOP, a colon-separated list) and while the panel's own dark mode is on
    /// (`panelDarkMode`, none when the panel does not say), else the desktop's dark choice.
    static bool panelIsDark(bool desktopIsDark, const std::string& currentDesktop,
                            std::optional<bool> panelDarkMode = std::nullopt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace daxel::ui
