#include "DaxelUI/AppKit/X11WindowShape.hpp"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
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

bool watchX11RootStacking() {
    auto* connection = shapeConnection();
    if (!connection) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr), &std::free);
    if (!attributes) return false;
    // Added to what Qt selects on the root already.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    return true;
}

bool x11ManagedWindowRestacked(const void* message, unsigned self) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t other = XCB_WINDOW_NONE;
    switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto& map = *static_cast<const xcb_map_notify_event_t*>(message);
            if (map.event != map.window && !map.override_redirect) other = map.window;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& configure = *static_cast<const xcb_configure_notify_event_t*>(message);
            if (configure.event != configure.window && !configure.override_redirect) other = configure.window;
            break;
        }
        default: break;
    }
    return other != XCB_WINDOW_NONE && other != self;
}

std::optional<uint32_t> x11FocusOffer(const void* message, unsigned self) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return std::nullopt;
    const auto& client = *static_cast<const xcb_client_message_event_t*>(message);
    if (client.window != self || client.format != 32) return std::nullopt;
    auto* connection = shapeConnection();
    if (!connection) return std::nullopt;
    auto atom = [&](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    static const xcb_atom_t protocols = atom("WM_PROTOCOLS"), takeFocus = atom("WM_TAKE_FOCUS");
    if (client.type != protocols || client.data.data32[0] != takeFocus) return std::nullopt;
    return client.data.data32[1];
}

}  // namespace daxel::ui
