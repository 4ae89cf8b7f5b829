#pragma once
// An XSETTINGS manager of the test's own, as xfsettingsd is on an Xfce desktop: the bytes of its
// property and the manager that publishes them on the display's default screen.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace daxel::desktoptests {

/// The bytes of an XSETTINGS property in either byte order: an integer, a colour and the strings.
inline std::string xsettingsBytes(const std::vector<std::pair<std::string, std::string>>& strings, bool mostFirst = false) {
    std::string out;
    auto card8 = [&](uint32_t v) { out.push_back(static_cast<char>(v & 0xff)); };
    auto card16 = [&](uint32_t v) {
        card8(mostFirst ? v >> 8 : v);
        card8(mostFirst ? v : v >> 8);
    };
    auto card32 = [&](uint32_t v) {
        card16(mostFirst ? v >> 16 : v);
        card16(mostFirst ? v : v >> 16);
    };
    auto pad = [&] { while (out.size() % 4) out.push_back('\0'); };
    auto header = [&](uint32_t type, const std::string& name) {
        card8(type);
        card8(0);
        card16(static_cast<uint32_t>(name.size()));
        out += name;
        pad();
        card32(7);  // the serial of its last change
    };
    card32(0);
    out[0] = mostFirst ? 1 : 0;
    card32(3);  // the serial
    card32(static_cast<uint32_t>(strings.size() + 2));
    header(0, "Net/DoubleClickTime");
    card32(400);
    header(2, "Gtk/Colour");
    card32(0xffff0000);
    card32(0x0000ffff);
    for (const auto& [name, value] : strings) {
        header(1, name);
        card32(static_cast<uint32_t>(value.size()));
        out += value;
        pad();
    }
    return out;
}

/// An XSETTINGS manager of the display's default screen, on a connection of its own.
class XSettingsManager {
public:
    XSettingsManager() {
        int screen = 0;
        connection_ = xcb_connect(nullptr, &screen);
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen; ++i) xcb_screen_next(&roots);
        root_ = roots.data->root;
        selection_ = atom("_XSETTINGS_S" + std::to_string(screen));
        settings_ = atom("_XSETTINGS_SETTINGS");
        manager_ = atom("MANAGER");
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~XSettingsManager() { xcb_disconnect(connection_); }

    void setTheme(const std::string& theme) {
        const auto bytes = xsettingsBytes({{"Net/ThemeName", theme}});
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, settings_, settings_, 8,
                            static_cast<uint32_t>(bytes.size()), bytes.data());
        xcb_flush(connection_);
    }
    /// Takes the selection and tells the root window's listeners, as a settings daemon does.
    void manage() {
        xcb_set_selection_owner(connection_, window_, selection_, XCB_CURRENT_TIME);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = root_;
        message.type = manager_;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = selection_;
        message.data.data32[2] = window_;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = reply->atom;
        std::free(reply);
        return a;
    }
    xcb_connection_t* connection_;
    xcb_window_t root_, window_;
    xcb_atom_t selection_, settings_, manager_;
};

}  // namespace daxel::desktoptests
