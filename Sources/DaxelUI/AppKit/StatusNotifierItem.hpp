#pragma once
// The application's StatusNotifierItem on the session bus, with its menu over the D-Bus menu
// protocol (com.canonical.dbusmenu): the item desktops' panels show where they run a
// StatusNotifierWatcher. The item follows the watcher's name: it registers whenever the name gains
// an owner (the panel started after the application, or started again) and reports whether one
// is there. GUI thread only: calls arrive through the thread's GLib main context.

#include "DaxelUI/AppKit/TrayHost.hpp"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class StatusNotifierItem {
public:
    struct Handlers {
        /// A click on the item (Activate or ContextMenu) at a point of the screen.
        std::function<void()> clicked;
        /// The menu as it opens; nothing for none.
        std::function<std::optional<std::vector<TrayMenuItem>>()> menu;
        /// The watcher's name gained or lost its owner.
        std::function<void(bool present)> watcherChanged;
    };

    explicit StatusNotifierItem(Handlers handlers);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    /// Whether a watcher owns its name now (asked of the bus when the item is made, then followed).
    bool watcherPresent() const;
    /// Whether the item is exported on the session bus at all.
    bool exported() const;

    /// The icon: its pixmaps (largest first or in any order), or a name of the icon theme.
    void setIcon(const std::vector<QImage>& pixmaps, const std::string& themedName);
    void setToolTip(const QString& text);

    /// The bytes of a pixmap as the item's "IconPixmap" carries it: ARGB, 32 bits a pixel, most
    /// significant byte first (network order), not premultiplied.
    static std::string argbBytes(const QImage& image);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace daxel::ui
