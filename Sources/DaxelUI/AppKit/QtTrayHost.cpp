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

#include <cstdlib>

namespace daxel::ui {

struct QtTrayHost::Impl {
    QSystemTrayIcon icon;
    QMenu menu;
    ClickHandler handler;
    TrayButton button;
    bool hasButton = false;
    mutable bool inkedForDarkPanel = false;
    bool filling = false;
    std::unique_ptr<SystemAppearance> appearance;

    static bool optionHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

    bool darkPanel() const {
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        return panelIsDark(appearance && appearance->current().dark, desktop ? desktop : "");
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

bool QtTrayHost::panelIsDark(bool desktopIsDark, const std::string& currentDesktop) {
    std::size_t at = 0;
    while (at <= currentDesktop.size()) {
        const std::size_t end = std::min(currentDesktop.find(':', at), currentDesktop.size());
        if (currentDesktop.compare(at, end - at, "GNOME") == 0) return true;
        at = end + 1;
    }
    return desktopIsDark;
}

QtTrayHost::QtTrayHost() : impl_(std::make_unique<Impl>()) {
    auto* impl = impl_.get();
    impl->appearance = std::make_unique<SystemAppearance>(
        [] { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; });
    impl->appearance->onChange([this](const AppearanceValues&) {
        // Drawn again only when the panel's ink is to change.
        if (impl_->hasButton && impl_->darkPanel() != impl_->inkedForDarkPanel) setButton(impl_->button);
    });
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
