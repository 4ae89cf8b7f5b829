#include "DaxelUI/AppKit/QtTrayHost.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace daxel::ui {

struct QtTrayHost::Impl {
    QSystemTrayIcon icon;
    QMenu menu;
    ClickHandler handler;
    TrayButton button;
    bool filling = false;

    static bool optionHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

    QIcon iconFor(const TrayButton& b) const {
        if (!b.image) return {};
        QIcon base = QFileInfo::exists(QString::fromStdString(*b.image))
                         ? QIcon(QString::fromStdString(*b.image))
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

QtTrayHost::QtTrayHost() : impl_(std::make_unique<Impl>()) {
    auto* impl = impl_.get();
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
