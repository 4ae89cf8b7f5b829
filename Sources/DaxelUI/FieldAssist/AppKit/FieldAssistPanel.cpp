#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>

#include <xcb/shape.h>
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

/// True when a compositing manager owns the screen's compositing selection.
bool compositorRuns(xcb_connection_t* connection) {
    static constexpr char name[] = "_NET_WM_CM_S0";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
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
    qGuiApp->installNativeEventFilter(this);
}

FieldAssistPanel::~FieldAssistPanel() {
    if (stackingAtom_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool FieldAssistPanel::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !isVisible()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    if (static_cast<const xcb_property_notify_event_t*>(message)->atom == stackingAtom_) raise();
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
    if (!hasHitArea_ || !handle()) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    const double scale = devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : inputRegion_) {
        const auto x = std::floor(r.x() * scale), y = std::floor(r.y() * scale);
        rectangles.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y),
                              static_cast<uint16_t>(std::ceil((r.x() + r.width()) * scale) - x),
                              static_cast<uint16_t>(std::ceil((r.y() + r.height()) * scale) - y)});
    }
    auto* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(winId());
    const auto count = static_cast<uint32_t>(rectangles.size());
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         count, rectangles.data());
    // Without a compositor the transparent parts would show black: the window is cut to the
    // same area.
    if (!compositorRuns(connection))
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window,
                             0, 0, count, rectangles.data());
    xcb_flush(connection);
}

void FieldAssistPopoverPanel::setAllowsKey(bool allows) {
    allowsKey_ = allows;
    setFlag(Qt::WindowDoesNotAcceptFocus, !allows);
}

}  // namespace daxel::ui
