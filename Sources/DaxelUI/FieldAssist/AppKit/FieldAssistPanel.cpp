#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"

#include "DaxelUI/AppKit/X11WindowShape.hpp"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPlatformSurfaceEvent>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace daxel::ui {

namespace {

constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;

void makeTransparent(QQuickWindow& window) {
    window.setColor(Qt::transparent);
    QSurfaceFormat format = window.format();
    format.setAlphaBufferSize(8);
    window.setFormat(format);
}

}  // namespace

FieldAssistPanel::FieldAssistPanel() {
    setFlags(panelFlags | Qt::X11BypassWindowManagerHint);
    makeTransparent(*this);
    resize(initialSize, initialSize);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    static constexpr char name[] = "_NET_CLIENT_LIST_STACKING";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(x11->connection(), xcb_intern_atom(x11->connection(), 0, sizeof name - 1, name),
                              nullptr),
        &std::free);
    if (!atom) return;
    stackingAtom_ = atom->atom;
    // Not every window manager keeps that list (xfwm4 here leaves it unset), so
    // its frames' maps and restacks on the root count too.
    watchX11RootStacking();
    qGuiApp->installNativeEventFilter(this);
}

FieldAssistPanel::~FieldAssistPanel() {
    if (stackingAtom_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool FieldAssistPanel::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !isVisible()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        if (static_cast<const xcb_property_notify_event_t*>(message)->atom == stackingAtom_) raise();
    } else if (x11ManagedWindowRestacked(message, static_cast<unsigned>(winId()))) {
        raise();
    }
    return false;
}

FieldAssistPopoverPanel::FieldAssistPopoverPanel() {
    setFlags((panelFlags & ~Qt::NoDropShadowWindowHint));
    makeTransparent(*this);
    resize(initialWidth, initialHeight);
}

void FieldAssistPanel::setHitArea(const QRectF& button, const std::optional<QRectF>& chip) {
    const double panelHeight = height();
    const auto windowRect = [panelHeight](const QRectF& r) {
        // Outward to whole points, y turned down.
        const double top = panelHeight - r.bottom();
        const QRectF down(r.left(), top, r.width(), r.height());
        return QRect(QPoint(int(std::floor(down.left())), int(std::floor(down.top()))),
                     QPoint(int(std::ceil(down.right())) - 1, int(std::ceil(down.bottom())) - 1));
    };
    QRegion region(windowRect(button.adjusted(-1, -1, 1, 1)));
    if (chip) region += windowRect(*chip);
    inputRegion_ = region;
    // What is drawn: the round mark and the chip's capsule, so that without a compositor the
    // transparent corners around them do not show black. X takes clicks only where the input
    // shape lies inside this one, so the mark's disc keeps the hit area's margin of 1 point.
    const auto downward = [panelHeight](const QRectF& r) {
        return QRectF(r.left(), panelHeight - r.bottom(), r.width(), r.height());
    };
    QPainterPath drawn;
    drawn.addEllipse(downward(button.adjusted(-1, -1, 1, 1)));
    if (chip) {
        const QRectF capsule = downward(*chip);
        drawn.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    drawn.setFillRule(Qt::WindingFill);
    // The pixels whose centres lie inside, row by row: a region made from the polygon would take
    // those whose top-left corners do, which drops the margin's column on the left and its row on
    // the top while keeping it on the right and the bottom.
    QRegion outline;
    const QRect bounds = drawn.boundingRect().toAlignedRect();
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        int run = -1;
        for (int x = bounds.left(); x <= bounds.right() + 1; ++x) {
            const bool inside = x <= bounds.right() && drawn.contains(QPointF(x + 0.5, y + 0.5));
            if (inside && run < 0) run = x;
            if (!inside && run >= 0) {
                outline += QRect(run, y, x - run, 1);
                run = -1;
            }
        }
    }
    outline_ = outline;
    hasHitArea_ = true;
    applyInputShape();
}

bool FieldAssistPanel::event(QEvent* event) {
    const bool handled = QQuickWindow::event(event);
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated)
        applyInputShape();
    return handled;
}

void FieldAssistPanel::applyInputShape() {
    if (hasHitArea_) applyX11Shape(*this, inputRegion_, outline_);
}

void FieldAssistPopoverPanel::setAllowsKey(bool allows) {
    allowsKey_ = allows;
    setFlag(Qt::WindowDoesNotAcceptFocus, !allows);
}

}  // namespace daxel::ui
