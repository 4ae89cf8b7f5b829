#include "DaxelUI/AppKit/QtScreens.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace daxel::ui {

namespace {

/// The y of the primary screen's bottom edge in Qt's coordinates, about which both flips turn.
double primaryBottom() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return 0;
    const QRect g = primary->geometry();
    return double(g.y()) + double(g.height());
}

/// The RandR output whose name is the screen's, else the atom of the monitor of that name; 0 off
/// X11 or when none has it.
uint32_t randrOutput(const QScreen& screen) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return 0;
    xcb_connection_t* connection = x11->connection();
    const std::string wanted = screen.name().toStdString();
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem; xcb_screen_next(&roots)) {
        auto* resources = xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, roots.data->root), nullptr);
        if (!resources) continue;
        const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
        const int count = xcb_randr_get_screen_resources_current_outputs_length(resources);
        uint32_t found = 0;
        for (int i = 0; i < count && !found; ++i) {
            auto* info = xcb_randr_get_output_info_reply(
                connection, xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp), nullptr);
            if (!info) continue;
            const std::string name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                                   std::size_t(xcb_randr_get_output_info_name_length(info)));
            if (name == wanted) found = outputs[i];
            std::free(info);
        }
        std::free(resources);
        if (found) return found;
        // A monitor made of part of an output (RandR 1.5) is known by its name's atom.
        auto* monitors = xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, roots.data->root, 1),
                                                      nullptr);
        if (!monitors) continue;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors); it.rem && !found;
             xcb_randr_monitor_info_next(&it)) {
            auto* name = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, it.data->name), nullptr);
            if (!name) continue;
            if (std::string(xcb_get_atom_name_name(name), std::size_t(xcb_get_atom_name_name_length(name))) == wanted)
                found = it.data->name;
            std::free(name);
        }
        std::free(monitors);
        if (found) return found;
    }
    return 0;
}

}  // namespace

ScreenDescriptor::ScreenDescriptor(const QScreen& screen)
    : displayID(randrOutput(screen)),
      frame(QtScreens::frame(screen.geometry())),
      visibleFrame(QtScreens::frame(screen.availableGeometry())),
      safeAreaTop(0) {}

std::vector<ScreenDescriptor> QtScreens::screens() {
    std::vector<ScreenDescriptor> all;
    for (const QScreen* screen : QGuiApplication::screens()) all.emplace_back(*screen);
    return all;
}

ScreenRect QtScreens::frame(const QRect& geometry) {
    const double height = geometry.height();
    return ScreenRect{double(geometry.x()), primaryBottom() - (double(geometry.y()) + height), double(geometry.width()),
                      height};
}

QRect QtScreens::qtGeometry(const ScreenRect& frame) {
    const double top = primaryBottom() - (frame.y + frame.height);
    return QRect(int(std::lround(frame.x)), int(std::lround(top)), int(std::lround(frame.width)),
                 int(std::lround(frame.height)));
}

}  // namespace daxel::ui
