#include "DaxelUI/AppKit/X11WindowShape.hpp"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace daxel::ui {

namespace {

xcb_connection_t* shapeConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

bool x11CompositorRuns() {
    auto* connection = shapeConnection();
    if (!connection) return false;
    static constexpr char name[] = "_NET_WM_CM_S0";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

namespace {

std::vector<xcb_rectangle_t> shapeRectangles(const QRegion& region, double scale) {
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : region) {
        const auto x = std::floor(r.x() * scale), y = std::floor(r.y() * scale);
        rectangles.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y),
                              static_cast<uint16_t>(std::ceil((r.x() + r.width()) * scale) - x),
                              static_cast<uint16_t>(std::ceil((r.y() + r.height()) * scale) - y)});
    }
    return rectangles;
}

}  // namespace

bool applyX11Shape(QWindow& window, const QRegion& region) { return applyX11Shape(window, region, region); }

bool applyX11Shape(QWindow& window, const QRegion& input, const QRegion& outline) {
    auto* connection = shapeConnection();
    if (!connection || !window.handle()) return false;
    const double scale = window.devicePixelRatio();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto set = [&](xcb_shape_kind_t kind, const QRegion& region) {
        const auto rectangles = shapeRectangles(region, scale);
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             static_cast<uint32_t>(rectangles.size()), rectangles.data());
    };
    set(XCB_SHAPE_SK_INPUT, input);
    if (!x11CompositorRuns()) set(XCB_SHAPE_SK_BOUNDING, outline);
    xcb_flush(connection);
    return true;
}

}  // namespace daxel::ui
