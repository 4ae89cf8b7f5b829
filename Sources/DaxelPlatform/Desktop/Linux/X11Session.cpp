#include "DaxelPlatform/Desktop/Linux/X11Session.hpp"

#include "DaxelPlatform/Desktop/Linux/XcbReply.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace daxel::desktop::linux_desktop {

struct X11Session::Impl {
    // Events are read on the watching connection by its thread alone: a thread waiting for a
    // reply reads whatever arrives and queues events where poll() no longer sees them, so the
    // other threads ask on a connection of their own, which receives no events.
    xcb_connection_t* connection = nullptr;
    xcb_connection_t* queries = nullptr;
    xcb_window_t root = 0;
    Callbacks callbacks;
    std::thread thread;
    int wake = -1;
    uint8_t randrEvent = 0;  ///< first event code of RandR, 0 without it
    uint8_t xinputOpcode = 0;

    xcb_atom_t activeWindow = 0, currentDesktop = 0, wmPid = 0, gtkApplicationID = 0, utf8String = 0, clientList = 0;
    xcb_atom_t clientListStacking = 0, supportingWMCheck = 0;
    xcb_atom_t windowType = 0, windowTypeNormal = 0, windowState = 0, stateSkipTaskbar = 0;

    /// A window manager announces itself on the root.
    bool hasWindowManager();

    /// The client windows followed (touched on the watching thread only).
    struct Client {
        int32_t pid = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::map<xcb_window_t, Client> clients;

    /// A window's corner in root coordinates and its size.
    bool geometry(xcb_window_t window, Client& out) {
        Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        Reply<xcb_translate_coordinates_reply_t> corner(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
        if (!size || !corner) return false;
        out.x = corner->dst_x;
        out.y = corner->dst_y;
        out.width = size->width;
        out.height = size->height;
        return true;
    }

    /// Follows the windows of _NET_CLIENT_LIST: new ones are watched for configure events.
    void refreshClients() {
        auto list = property(connection, root, clientList, XCB_ATOM_WINDOW, 4096);
        std::map<xcb_window_t, Client> next;
        if (list)
            for (size_t at = 0; at + 4 <= list->size(); at += 4) {
                xcb_window_t window = 0;
                std::memcpy(&window, list->data() + at, 4);
                if (auto known = clients.find(window); known != clients.end()) {
                    next[window] = known->second;
                    continue;
                }
                Client client;
                client.pid = clientPid(connection, window).value_or(0);
                if (client.pid <= 0 || !geometry(window, client)) continue;
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
                next[window] = client;
            }
        clients.swap(next);
        xcb_flush(connection);
    }

    void configured(xcb_window_t window) {
        auto found = clients.find(window);
        if (found == clients.end()) return;
        Client now = found->second;
        if (!geometry(window, now)) return;
        const bool moved = now.x != found->second.x || now.y != found->second.y;
        const bool resized = now.width != found->second.width || now.height != found->second.height;
        found->second = now;
        if ((moved || resized) && callbacks.windowConfigured) callbacks.windowConfigured(now.pid, moved, resized);
    }

    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr));
        return reply ? reply->atom : 0;
    }

    /// The raw bytes of a window property.
    static std::optional<std::string> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                               uint32_t longs = 1024) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, longs), nullptr));
        if (!reply || reply->type == XCB_NONE) return std::nullopt;
        const int length = xcb_get_property_value_length(reply.p);
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.p)), static_cast<size_t>(length));
    }

    /// The root's child that holds `window` (its window manager's frame, or itself).
    xcb_window_t topLevel(xcb_connection_t* c, xcb_window_t window) const {
        for (int depth = 0; depth < 16; ++depth) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree || tree.p->parent == root || tree.p->parent == XCB_WINDOW_NONE) break;
            window = tree.p->parent;
        }
        return window;
    }

    static std::optional<uint32_t> cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        auto bytes = property(c, window, name, type, 1);
        if (!bytes || bytes->size() < 4) return std::nullopt;
        uint32_t value = 0;
        std::memcpy(&value, bytes->data(), 4);
        return value;
    }

    std::optional<int32_t> clientPid(xcb_connection_t* c, xcb_window_t window) {
        xcb_res_client_id_spec_t query{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        Reply<xcb_res_query_client_ids_reply_t> reply(
            xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &query), nullptr));
        if (reply) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply.p); it.rem; xcb_res_client_id_value_next(&it)) {
                // The answer names the client id it carries first, then the value's byte length.
                [[maybe_unused]] const auto& [answered, byteLength] = *it.data;
                if (!(answered.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
                if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
                const uint32_t pid = *xcb_res_client_id_value_value(it.data);
                if (pid > 0) return static_cast<int32_t>(pid);
            }
        }
        if (auto pid = cardinal(c, window, wmPid, XCB_ATOM_CARDINAL); pid && *pid > 0) return static_cast<int32_t>(*pid);
        return std::nullopt;
    }

    void run() {
        refreshClients();
        pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wake, POLLIN, 0}};
        while (true) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                handle(event);
                std::free(event);
            }
            if (xcb_connection_has_error(connection)) return;
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents & POLLIN) return;
        }
    }

    void handle(xcb_generic_event_t* event) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->window != root) return;
            if (notify->atom == clientList) refreshClients();
            if (notify->atom == activeWindow && callbacks.activeWindowChanged) callbacks.activeWindowChanged();
            if (notify->atom == currentDesktop && callbacks.currentDesktopChanged) callbacks.currentDesktopChanged();
            return;
        }
        if (type == XCB_CONFIGURE_NOTIFY) {
            configured(reinterpret_cast<xcb_configure_notify_event_t*>(event)->window);
            return;
        }
        if (randrEvent && (type == randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEvent + XCB_RANDR_NOTIFY)) {
            if (callbacks.screensChanged) callbacks.screensChanged();
            return;
        }
        if (type == XCB_GE_GENERIC && xinputOpcode) {
            auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if (generic->extension != xinputOpcode) return;
            if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
                auto* key = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
                if (callbacks.keyPressed) callbacks.keyPressed(key->detail);
                return;
            }
            if (generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) return;
            auto* press = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
            if (press->detail >= 4 && press->detail <= 7 && callbacks.scrolled) callbacks.scrolled();
            if ((press->detail == 1 || press->detail == 3) && callbacks.buttonPressed) callbacks.buttonPressed(press->detail);
        }
    }
};

std::unique_ptr<X11Session> X11Session::open(Callbacks callbacks) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->connection = connection;
    impl->callbacks = std::move(callbacks);
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return nullptr;
    }
    impl->root = screens.data->root;
    impl->queries = xcb_connect(nullptr, nullptr);
    if (!impl->queries || xcb_connection_has_error(impl->queries)) {
        if (impl->queries) xcb_disconnect(impl->queries);
        xcb_disconnect(connection);
        return nullptr;
    }
    impl->activeWindow = impl->atom("_NET_ACTIVE_WINDOW");
    impl->currentDesktop = impl->atom("_NET_CURRENT_DESKTOP");
    impl->wmPid = impl->atom("_NET_WM_PID");
    impl->gtkApplicationID = impl->atom("_GTK_APPLICATION_ID");
    impl->utf8String = impl->atom("UTF8_STRING");
    impl->clientList = impl->atom("_NET_CLIENT_LIST");
    impl->clientListStacking = impl->atom("_NET_CLIENT_LIST_STACKING");
    impl->supportingWMCheck = impl->atom("_NET_SUPPORTING_WM_CHECK");
    impl->windowType = impl->atom("_NET_WM_WINDOW_TYPE");
    impl->windowTypeNormal = impl->atom("_NET_WM_WINDOW_TYPE_NORMAL");
    impl->windowState = impl->atom("_NET_WM_STATE");
    impl->stateSkipTaskbar = impl->atom("_NET_WM_STATE_SKIP_TASKBAR");

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, impl->root, XCB_CW_EVENT_MASK, &mask);

    if (const auto* randr = xcb_get_extension_data(connection, &xcb_randr_id); randr && randr->present) {
        impl->randrEvent = randr->first_event;
        xcb_randr_select_input(connection, impl->root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    if (const auto* xinput = xcb_get_extension_data(connection, &xcb_input_id); xinput && xinput->present) {
        Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
        if (version && version->major_version >= 2) {
            impl->xinputOpcode = xinput->major_opcode;
            struct {
                xcb_input_event_mask_t head;
                uint32_t bits;
            } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                     XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
            xcb_input_xi_select_events(connection, impl->root, 1, &select.head);
        }
    }
    xcb_flush(connection);

    impl->wake = ::eventfd(0, EFD_CLOEXEC);
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->run(); });
    return std::unique_ptr<X11Session>(new X11Session(std::move(impl)));
}

X11Session::X11Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Session::~X11Session() {
    const uint64_t one = 1;
    if (impl_->wake >= 0 && ::write(impl_->wake, &one, sizeof one) < 0) {
        // The thread then ends with the connection below.
    }
    if (impl_->thread.joinable()) impl_->thread.join();
    if (impl_->wake >= 0) ::close(impl_->wake);
    xcb_disconnect(impl_->connection);
    xcb_disconnect(impl_->queries);
}

std::optional<X11Session::ActiveWindow> X11Session::activeWindow() {
    auto window = Impl::cardinal(impl_->queries, impl_->root, impl_->activeWindow, XCB_ATOM_WINDOW);
    if (!window || *window == 0) return std::nullopt;
    ActiveWindow active;
    active.window = *window;
    active.processID = impl_->clientPid(impl_->queries, *window);
    active.clues = clues(*window, active.processID);
    return active;
}

WindowClues X11Session::clues(uint32_t window, std::optional<int32_t> processID) {
    WindowClues out;
    if (auto id = Impl::property(impl_->queries, window, impl_->gtkApplicationID, impl_->utf8String); id && !id->empty())
        out.gtkApplicationID = *id;
    if (auto classes = Impl::property(impl_->queries, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        const std::string& bytes = *classes;
        const size_t split = bytes.find('\0');
        out.wmInstance = bytes.substr(0, split);
        if (split != std::string::npos) {
            std::string second = bytes.substr(split + 1);
            if (auto end = second.find('\0'); end != std::string::npos) second.resize(end);
            out.wmClass = second;
        }
        if (out.wmInstance && out.wmInstance->empty()) out.wmInstance.reset();
        if (out.wmClass && out.wmClass->empty()) out.wmClass.reset();
    }
    if (processID) {
        std::ifstream info("/proc/" + std::to_string(*processID) + "/root/.flatpak-info");
        if (info) {
            std::stringstream text;
            text << info.rdbuf();
            out.flatpakID = flatpakIDFromInfo(text.str());
        }
    }
    return out;
}

std::vector<X11Session::ClientWindow> X11Session::clientWindows() {
    xcb_connection_t* c = impl_->queries;
    std::vector<ClientWindow> out;
    auto list = Impl::property(c, impl_->root, impl_->clientList, XCB_ATOM_WINDOW, 4096);
    if (!list) return out;
    auto atoms = [](const std::optional<std::string>& bytes) {
        std::vector<xcb_atom_t> values(bytes ? bytes->size() / 4 : 0);
        if (!values.empty()) std::memcpy(values.data(), bytes->data(), values.size() * 4);
        return values;
    };
    for (size_t at = 0; at + 4 <= list->size(); at += 4) {
        ClientWindow client;
        std::memcpy(&client.window, list->data() + at, 4);
        client.processID = impl_->clientPid(c, client.window);
        // A managed window without a type is a normal one; otherwise its first type decides.
        const auto types = atoms(Impl::property(c, client.window, impl_->windowType, XCB_ATOM_ATOM, 64));
        client.isNormal = types.empty() || types.front() == impl_->windowTypeNormal;
        const auto states = atoms(Impl::property(c, client.window, impl_->windowState, XCB_ATOM_ATOM, 64));
        client.skipsTaskbar = std::find(states.begin(), states.end(), impl_->stateSkipTaskbar) != states.end();
        out.push_back(client);
    }
    return out;
}

bool X11Session::Impl::hasWindowManager() {
    auto check = cardinal(queries, root, supportingWMCheck, XCB_ATOM_WINDOW);
    return check && *check != 0;
}

std::optional<int32_t> X11Session::processUnderPointer() {
    xcb_connection_t* c = impl_->queries;
    xcb_window_t window = impl_->root;
    // Down to the deepest window under the pointer: the client's own, not its frame.
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr));
        if (!pointer || pointer->child == XCB_WINDOW_NONE) break;
        window = pointer->child;
    }
    if (window == impl_->root) return std::nullopt;
    return impl_->clientPid(c, window);
}

std::optional<int32_t> X11Session::focusedProcess() {
    xcb_connection_t* c = impl_->queries;
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == impl_->root)
        return std::nullopt;
    return impl_->clientPid(c, focus->focus);
}

std::optional<uint32_t> X11Session::topmostWindow(int32_t processID) {
    if (processID <= 0) return std::nullopt;
    xcb_connection_t* c = impl_->queries;
    std::vector<xcb_window_t> windows;  // bottom to top
    if (auto stacking = Impl::property(c, impl_->root, impl_->clientListStacking, XCB_ATOM_WINDOW, 4096);
        stacking && impl_->hasWindowManager()) {
        for (size_t at = 0; at + 4 <= stacking->size(); at += 4) {
            xcb_window_t window = 0;
            std::memcpy(&window, stacking->data() + at, 4);
            windows.push_back(window);
        }
    } else {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, impl_->root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.p);
            windows.assign(children, children + xcb_query_tree_children_length(tree.p));
        }
        // A window manager that keeps no stacking list (xfwm4) still stacks its frames among the
        // root's children: each stands for the client of _NET_CLIENT_LIST inside it.
        std::map<xcb_window_t, xcb_window_t> clientOfFrame;
        if (impl_->hasWindowManager())
            if (auto list = Impl::property(c, impl_->root, impl_->clientList, XCB_ATOM_WINDOW, 4096))
                for (size_t at = 0; at + 4 <= list->size(); at += 4) {
                    xcb_window_t client = 0;
                    std::memcpy(&client, list->data() + at, 4);
                    clientOfFrame[impl_->topLevel(c, client)] = client;
                }
        for (auto& window : windows)
            if (auto found = clientOfFrame.find(window); found != clientOfFrame.end()) window = found->second;
    }
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *it), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect) continue;
        if (impl_->clientPid(c, *it) == processID) return *it;
    }
    return std::nullopt;
}

bool X11Session::activate(int32_t processID) {
    const auto window = topmostWindow(processID);
    if (!window) return false;
    xcb_connection_t* c = impl_->queries;
    xcb_void_cookie_t last;
    if (impl_->hasWindowManager()) {
        const uint32_t current = Impl::cardinal(c, impl_->root, impl_->activeWindow, XCB_ATOM_WINDOW).value_or(0);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = *window;
        message.type = impl_->activeWindow;
        message.data.data32[0] = 2;  // the request comes from a pager, which window managers honour
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = current;
        last = xcb_send_event_checked(c, 0, impl_->root,
                                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                      reinterpret_cast<const char*>(&message));
    } else {
        // No window manager keeps the active window, so the request is carried out here.
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, *window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, *window, XCB_CURRENT_TIME);
        const xcb_window_t active = *window;
        last = xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, impl_->root, impl_->activeWindow, XCB_ATOM_WINDOW,
                                           32, 1, &active);
    }
    xcb_generic_error_t* error = xcb_request_check(c, last);
    std::free(error);
    return error == nullptr;
}

std::vector<X11Session::Rect> X11Session::monitors() {
    std::vector<Rect> out;
    Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(impl_->queries, xcb_randr_get_monitors(impl_->queries, impl_->root, 1), nullptr));
    if (!reply) return out;
    int originX = 0, originY = 0;
    bool havePrimary = false;
    std::vector<Rect> others;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.p); it.rem; xcb_randr_monitor_info_next(&it)) {
        Rect r{double(it.data->x), double(it.data->y), double(it.data->width), double(it.data->height)};
        if (it.data->primary && !havePrimary) {
            havePrimary = true;
            out.insert(out.begin(), r);
        } else {
            others.push_back(r);
        }
    }
    out.insert(out.end(), others.begin(), others.end());
    if (!out.empty()) {
        originX = static_cast<int>(out.front().x);
        originY = static_cast<int>(out.front().y);
    }
    for (auto& r : out) {
        r.x -= originX;
        r.y -= originY;
    }
    return out;
}

std::pair<int, int> X11Session::primaryOrigin() {
    Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(impl_->queries, xcb_randr_get_monitors(impl_->queries, impl_->root, 1), nullptr));
    if (!reply) return {0, 0};
    std::optional<std::pair<int, int>> first;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.p); it.rem; xcb_randr_monitor_info_next(&it)) {
        if (it.data->primary) return {it.data->x, it.data->y};
        if (!first) first = std::pair<int, int>{it.data->x, it.data->y};
    }
    return first.value_or(std::pair<int, int>{0, 0});
}

}  // namespace daxel::desktop::linux_desktop
