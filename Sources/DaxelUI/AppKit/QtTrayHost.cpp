#include "DaxelUI/AppKit/QtTrayHost.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelPlatform/Desktop/SystemAppearance.hpp"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace daxel::ui {

namespace {

/// Whether the desktop list (XDG_CURRENT_DESKTOP) names `name`.
bool desktopNames(const std::string& currentDesktop, std::string_view name) {
    std::size_t at = 0;
    while (at <= currentDesktop.size()) {
        const std::size_t end = std::min(currentDesktop.find(':', at), currentDesktop.size());
        if (currentDesktop.compare(at, end - at, name) == 0) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

/// Xfce's panel's own dark mode ("/panels/dark-mode" of its settings channel), read from the
/// desktop's settings daemon (xfconfd) on the session bus and followed as it changes. Asked only
/// of an Xfce session, and never started for it: without a running daemon the panel does not say.
/// (Of this file alone, but outside the anonymous namespace: QtTrayHost::Impl, whose class the
/// header declares, holds one.)
class XfcePanelDarkMode {
public:
    explicit XfcePanelDarkMode(std::function<void()> changed) : changed_(std::move(changed)) {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus_) return;
        subscription_ = g_dbus_connection_signal_subscribe(
            bus_, service, interface, nullptr, path, channel, G_DBUS_SIGNAL_FLAGS_NONE, &XfcePanelDarkMode::onSignal, this,
            nullptr);
        GVariant* reply = g_dbus_connection_call_sync(bus_, service, path, interface, "GetProperty",
                                                      g_variant_new("(ss)", channel, property), G_VARIANT_TYPE("(v)"),
                                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
        if (reply) {
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            value_ = boolean(value);
            g_variant_unref(value);
            g_variant_unref(reply);
        }
    }
    ~XfcePanelDarkMode() {
        if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        if (bus_) g_object_unref(bus_);
    }
    XfcePanelDarkMode(const XfcePanelDarkMode&) = delete;
    XfcePanelDarkMode& operator=(const XfcePanelDarkMode&) = delete;

    std::optional<bool> value() const { return value_; }

private:
    static constexpr const char* service = "org.xfce.Xfconf";
    static constexpr const char* path = "/org/xfce/Xfconf";
    static constexpr const char* interface = "org.xfce.Xfconf";
    static constexpr const char* channel = "xfce4-panel";
    static constexpr const char* property = "/panels/dark-mode";

    static std::optional<bool> boolean(GVariant* value) {
        if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
        return g_variant_get_boolean(value) != FALSE;
    }
    /// PropertyChanged (channel, property, value) and PropertyRemoved (channel, property).
    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                         GVariant* parameters, gpointer self) {
        auto* me = static_cast<XfcePanelDarkMode*>(self);
        const gchar* changedChannel = nullptr;
        const gchar* changedProperty = nullptr;
        std::optional<bool> now;
        if (g_str_equal(signal, "PropertyChanged") && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
            GVariant* value = nullptr;
            g_variant_get(parameters, "(&s&sv)", &changedChannel, &changedProperty, &value);
            now = boolean(value);
            g_variant_unref(value);
        } else if (g_str_equal(signal, "PropertyRemoved") && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
            g_variant_get(parameters, "(&s&s)", &changedChannel, &changedProperty);
        } else {
            return;
        }
        if (!g_str_equal(changedChannel, channel) || !g_str_equal(changedProperty, property) || now == me->value_)
            return;
        me->value_ = now;
        me->changed_();
    }

    std::function<void()> changed_;
    GDBusConnection* bus_ = nullptr;
    guint subscription_ = 0;
    std::optional<bool> value_;
};

struct QtTrayHost::Impl {
    QSystemTrayIcon icon;
    QMenu menu;
    ClickHandler handler;
    TrayButton button;
    bool hasButton = false;
    mutable bool inkedForDarkPanel = false;
    bool filling = false;
    std::unique_ptr<SystemAppearance> appearance;
    std::unique_ptr<XfcePanelDarkMode> xfcePanel;  ///< under Xfce only

    static bool optionHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

    bool darkPanel() const {
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        return panelIsDark(appearance && appearance->current().dark, desktop ? desktop : "",
                           xfcePanel ? xfcePanel->value() : std::nullopt);
    }

    /// Each size of the template drawn in the panel's ink.
    QIcon inked(const QIcon& base) const {
        inkedForDarkPanel = darkPanel();
        const QColor color = ink(inkedForDarkPanel);
        QIcon out;
        QList<QSize> sizes = base.availableSizes();
        if (sizes.isEmpty()) sizes = {QSize(22, 22)};
        for (QSize size : sizes) {
            QImage shape = base.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&shape);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(shape.rect(), color);
            tint.end();
            out.addPixmap(QPixmap::fromImage(shape));
        }
        return out;
    }

    QIcon iconFor(const TrayButton& b) const {
        if (!b.image) return {};
        const bool file = QFileInfo::exists(QString::fromStdString(*b.image));
        QIcon base = file ? inked(QIcon(QString::fromStdString(*b.image)))
                          : QIcon::fromTheme(QString::fromStdString(*b.image));
        if (base.isNull() || !b.appearsDisabled) return base;
        // The dimmed image: the platform's disabled rendering of each size.
        QIcon dimmed;
        for (QSize size : base.availableSizes()) dimmed.addPixmap(base.pixmap(size, QIcon::Disabled));
        if (dimmed.isNull()) dimmed.addPixmap(base.pixmap(QSize(22, 22), QIcon::Disabled));
        return dimmed;
    }

    /// Rebuilds the menu from the handler; false when the click wants no menu.
    bool fill(bool option) {
        menu.clear();
        if (!handler) return false;
        auto items = handler(option);
        if (!items) return false;
        for (const auto& item : *items) {
            if (item.isSeparator) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(displayQString(item.title));
            action->setEnabled(item.enabled);
            if (!item.keyEquivalent.empty())
                action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(item.keyEquivalent)));
            if (item.action) QObject::connect(action, &QAction::triggered, &menu, item.action);
        }
        return true;
    }
};

QColor QtTrayHost::ink(bool darkPanel) {
    // The foreground colours of the common GTK themes' light and dark variants.
    return darkPanel ? QColor(0xee, 0xee, 0xec) : QColor(0x2e, 0x34, 0x36);
}

bool QtTrayHost::panelIsDark(bool desktopIsDark, const std::string& currentDesktop, std::optional<bool> panelDarkMode) {
    if (desktopNames(currentDesktop, "GNOME") || panelDarkMode.value_or(false)) return true;
    return desktopIsDark;
}

QtTrayHost::QtTrayHost() : impl_(std::make_unique<Impl>()) {
    auto* impl = impl_.get();
    impl->appearance = std::make_unique<SystemAppearance>(
        [] { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; });
    // Drawn again only when the panel's ink is to change.
    auto redraw = [this] {
        if (impl_->hasButton && impl_->darkPanel() != impl_->inkedForDarkPanel) setButton(impl_->button);
    };
    impl->appearance->onChange([redraw](const AppearanceValues&) { redraw(); });
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (desktop && desktopNames(desktop, "XFCE")) impl->xfcePanel = std::make_unique<XfcePanelDarkMode>(redraw);
    impl->icon.setContextMenu(&impl->menu);
    // A right click opens the menu through the desktop: it is filled as it opens.
    QObject::connect(&impl->menu, &QMenu::aboutToShow, &impl->menu, [impl] {
        if (impl->filling) return;
        if (!impl->fill(Impl::optionHeld())) impl->menu.close();
    });
    // A left click opens the same menu where the pointer is.
    QObject::connect(&impl->icon, &QSystemTrayIcon::activated, &impl->menu,
                     [impl](QSystemTrayIcon::ActivationReason reason) {
                         if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
                         // Filled once here; its own opening does not fill it again.
                         impl->filling = true;
                         if (impl->fill(Impl::optionHeld())) impl->menu.popup(QCursor::pos());
                         impl->filling = false;
                     });
}

QtTrayHost::~QtTrayHost() = default;

bool QtTrayHost::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTrayHost::setButton(const TrayButton& button) {
    impl_->button = button;
    impl_->hasButton = true;
    QIcon icon = impl_->iconFor(button);
    if (icon.isNull()) {
        // Without an image the item still needs something to show: an empty square.
        QPixmap blank(22, 22);
        blank.fill(Qt::transparent);
        icon = QIcon(blank);
    }
    impl_->icon.setIcon(icon);
    impl_->icon.setToolTip(displayQString(button.toolTip));
    impl_->icon.show();
}

void QtTrayHost::setClickHandler(ClickHandler handler) { impl_->handler = std::move(handler); }

}  // namespace daxel::ui
