#include "DaxelPlatform/Desktop/Linux/X11Display.hpp"

#include <xcb/xcb.h>

#include <cstdlib>

namespace daxel::desktop::linux_desktop {

std::optional<std::string> unreachableX11Display() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "DISPLAY is not set";
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) return "the display " + std::string(display) + " cannot be opened";
    return std::nullopt;
}

}  // namespace daxel::desktop::linux_desktop
