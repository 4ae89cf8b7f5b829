#include "DaxelUI/AppKit/QtTrayHost.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/AppKit/StatusNotifierItem.hpp"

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
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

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
    QMenu menu;
    ClickHandler handler;
    TrayButton button;
    bool hasButton = false;
    /// The panel the icon was last drawn for.
    mutable std::optional<bool> inkedForDarkPanel;
    bool filling = false;
    std::unique_ptr<SystemAppearance> appearance;
    std::unique_ptr<XfcePanelDarkMode> xfcePanel;  ///< while Xfce's panel hosts the item, or under Xfce
    /// The program hosting the item, read when the watcher comes or goes.
    std::string hostPanel;
    std::function<void()> redraw;
    std::unique_ptr<StatusNotifierItem> item;
    /// The XEmbed icon, made only while no watcher is there: Qt decides once in the process
    /// whether its icons go over D-Bus, and this one must not.
    std::unique_ptr<QSystemTrayIcon> xembed;

    static bool optionHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

    std::optional<bool> darkPanel() const {
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        PanelSignals signals;
        signals.currentDesktop = desktop ? desktop : "";
        signals.hostPanel = hostPanel;
        signals.panelDarkMode = xfcePanel ? xfcePanel->value() : std::nullopt;
        if (appearance) signals.xsettingsTheme = appearance->xsettingsTheme();
        signals.settingsFile = appearance::gtkSettingsFile();
        return panelIsDark(signals);
    }

    /// Reads which panel hosts the item; Xfce's panel's dark mode is followed while it does.
    void findHost() {
        hostPanel = QtTrayHost::hostingPanel();
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        const bool xfce = hostPanel == "xfce4-panel" || (hostPanel.empty() && desktop && desktopNames(desktop, "XFCE"));
        if (xfce && !xfcePanel) xfcePanel = std::make_unique<XfcePanelDarkMode>(redraw);
    }

    /// Each size of the template drawn in the panel's ink.
    QIcon inked(const QIcon& base) const {
        inkedForDarkPanel = darkPanel();
        QIcon out;
        QList<QSize> sizes = base.availableSizes();
        if (sizes.isEmpty()) sizes = {QSize(22, 22)};
        for (QSize size : sizes) out.addPixmap(QPixmap::fromImage(QtTrayHost::inked(base.pixmap(size).toImage(), inkedForDarkPanel)));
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

    /// A click on the item: the same menu, filled once here, where the pointer is.
    void clicked() {
        filling = true;
        if (fill(optionHeld())) menu.popup(QCursor::pos());
        filling = false;
    }

    void makeXEmbedIcon() {
        xembed = std::make_unique<QSystemTrayIcon>();
        xembed->setContextMenu(&menu);
        QObject::connect(xembed.get(), &QSystemTrayIcon::activated, &menu, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) clicked();
        });
    }

    /// Shows the button where the desktop has its tray now: the item while a watcher is there,
    /// else the XEmbed icon.
    void show() {
        if (!hasButton) return;
        QIcon icon = iconFor(button);
        if (icon.isNull()) {
            // Without an image the item still needs something to show: an empty square.
            QPixmap blank(22, 22);
            blank.fill(Qt::transparent);
            icon = QIcon(blank);
        }
        const QString tip = displayQString(button.toolTip);
        if (item && item->exported()) {
            std::vector<QImage> pixmaps;
            QList<QSize> sizes = icon.availableSizes();
            if (sizes.isEmpty()) sizes = {QSize(16, 16), QSize(22, 22), QSize(32, 32)};
            for (QSize size : sizes) pixmaps.push_back(icon.pixmap(size).toImage());
            const bool themed = button.image && !QFileInfo::exists(QString::fromStdString(*button.image));
            item->setIcon(pixmaps, themed && !button.appearsDisabled ? *button.image : std::string());
            item->setToolTip(tip);
            if (item->watcherPresent()) {
                if (xembed) xembed->hide();
                return;
            }
        }
        if (!xembed) makeXEmbedIcon();
        xembed->setIcon(icon);
        xembed->setToolTip(tip);
        xembed->show();
    }
};

QColor QtTrayHost::ink(bool darkPanel) {
    // The foreground colours of the common GTK themes' light and dark variants.
    return darkPanel ? QColor(0xee, 0xee, 0xec) : QColor(0x2e, 0x34, 0x36);
}

QImage QtTrayHost::inked(const QImage& shape, std::optional<bool> darkPanel) {
    auto tinted = [&](const QColor& color) {
        QImage out = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&out);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(out.rect(), color);
        return out;
    };
    if (darkPanel) return tinted(ink(*darkPanel));
    // The outline: the light ink's shape moved a pixel each way, under the dark ink's.
    const QImage outline = tinted(ink(true)), body = tinted(ink(false));
    QImage out(shape.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(shape.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter paint(&out);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) paint.drawImage(QPoint(dx, dy), outline);
    paint.drawImage(QPoint(0, 0), body);
    return out;
}

std::optional<bool> QtTrayHost::panelIsDark(const PanelSignals& s) {
    // The hosting panel, when it is one whose look is known, over the desktop's name.
    const std::string& host = s.hostPanel;
    const bool knownHost = host == "xfce4-panel" || host == "gnome-panel" || host == "gnome-shell";
    if (host == "gnome-shell") return true;
    const bool xfce = host == "xfce4-panel" || (!knownHost && desktopNames(s.currentDesktop, "XFCE"));
    if (xfce || host == "gnome-panel" || (!knownHost && desktopNames(s.currentDesktop, "GNOME-Flashback"))) {
        // The panel draws as GTK does: the manager's theme, else the settings file's, else
        // GTK's default; the dark variant asked for by Xfce's panel in its dark mode, else as the
        // settings file asks.
        const std::string theme = s.xsettingsTheme.value_or(s.settingsFile.themeName.value_or("Adwaita"));
        const bool preferDark = (xfce ? s.panelDarkMode : std::nullopt).value_or(s.settingsFile.preferDark.value_or(false));
        const auto files = s.themeFiles ? s.themeFiles(theme) : appearance::gtkThemeFiles(theme, appearance::gtkThemeFolders());
        return appearance::gtkThemeDrawsDark(theme, preferDark, files);
    }
    // GNOME Shell's top bar (its classic mode's is light, and not known here).
    if (!knownHost && desktopNames(s.currentDesktop, "GNOME") && !desktopNames(s.currentDesktop, "GNOME-Classic")) return true;
    return std::nullopt;
}

QtTrayHost::QtTrayHost() : impl_(std::make_unique<Impl>()) {
    auto* impl = impl_.get();
    impl->appearance = std::make_unique<SystemAppearance>(
        [] { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; });
    // Drawn again only when the panel's ink is to change.
    auto redraw = [impl] {
        if (impl->hasButton && impl->darkPanel() != impl->inkedForDarkPanel) impl->show();
    };
    impl->appearance->onChange([redraw](const AppearanceValues&) { redraw(); });
    impl->redraw = redraw;
    impl->findHost();
    impl->item = std::make_unique<StatusNotifierItem>(StatusNotifierItem::Handlers{
        [impl] { impl->clicked(); },
        [impl]() -> std::optional<std::vector<TrayMenuItem>> {
            if (!impl->handler) return std::nullopt;
            return impl->handler(Impl::optionHeld());
        },
        [impl](bool) {
            // Another panel may host the item now.
            impl->findHost();
            impl->show();
        }});
    // A right click on the XEmbed icon opens the menu through the desktop: it is filled as it opens.
    QObject::connect(&impl->menu, &QMenu::aboutToShow, &impl->menu, [impl] {
        if (impl->filling) return;
        if (!impl->fill(Impl::optionHeld())) impl->menu.close();
    });
}

QtTrayHost::~QtTrayHost() = default;

std::string QtTrayHost::panelProgram(long pid) {
    // The notification area of Xfce's panel runs in a process of its own, started by the panel.
    static constexpr std::string_view known[] = {"xfce4-panel", "gnome-panel", "gnome-flashback", "gnome-shell"};
    for (int depth = 0; depth < 4 && pid > 1; ++depth) {
        const std::string proc = "/proc/" + std::to_string(pid);
        std::string comm;
        if (FILE* f = std::fopen((proc + "/comm").c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, f)) comm = line;
            std::fclose(f);
        }
        while (!comm.empty() && (comm.back() == '\n' || comm.back() == ' ')) comm.pop_back();
        for (std::string_view name : known)
            // GNOME Flashback's own watcher stands for its panel.
            if (comm == name) return name == "gnome-flashback" ? "gnome-panel" : std::string(name);
        // The parent: the fourth field of "stat", after the command in parentheses.
        long parent = 0;
        if (FILE* f = std::fopen((proc + "/stat").c_str(), "r")) {
            char buffer[512] = {};
            const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
            std::fclose(f);
            const std::string_view stat(buffer, n);
            const std::size_t close = stat.rfind(')');
            if (close != std::string_view::npos) std::sscanf(buffer + close + 1, " %*c %ld", &parent);
        }
        pid = parent;
    }
    return {};
}

std::string QtTrayHost::hostingPanel() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return {};
    auto call = [bus](const char* method, GVariant* arguments, const GVariantType* type) {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                           method, arguments, type, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    };
    auto programOf = [&](const char* name) -> std::string {
        GVariant* reply = call("GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"));
        if (!reply) return {};
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
        return panelProgram(static_cast<long>(pid));
    };
    std::vector<std::string> names;
    if (GVariant* reply = call("ListNames", nullptr, G_VARIANT_TYPE("(as)"))) {
        GVariantIter* iter = nullptr;
        const gchar* name = nullptr;
        g_variant_get(reply, "(as)", &iter);
        while (g_variant_iter_loop(iter, "&s", &name)) {
            const std::string_view n(name);
            if (n.starts_with("org.kde.StatusNotifierHost-") || n.starts_with("org.freedesktop.StatusNotifierHost-"))
                names.emplace_back(n);
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
    }
    std::sort(names.begin(), names.end());
    names.push_back("org.kde.StatusNotifierWatcher");
    std::string found;
    for (const auto& name : names)
        if (!(found = programOf(name.c_str())).empty()) break;
    g_object_unref(bus);
    return found;
}

bool QtTrayHost::isAvailable() const {
    if (impl_->item && impl_->item->exported() && impl_->item->watcherPresent()) return true;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayHost::setButton(const TrayButton& button) {
    impl_->button = button;
    impl_->hasButton = true;
    impl_->show();
}

void QtTrayHost::setClickHandler(ClickHandler handler) { impl_->handler = std::move(handler); }

}  // namespace daxel::ui
