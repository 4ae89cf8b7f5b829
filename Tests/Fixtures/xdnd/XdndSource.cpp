// A drag source of another process for the desktop tests, speaking XDND over xcb:
//   xdnd-source [--hold] X Y TYPE URI...
// It owns the XdndSelection, finds the deepest XdndAware window at the root point (X, Y), sends
// XdndEnter (version 5) with TYPE and XdndPosition (copy), again up to five times while refused,
// and prints "status 0" or "status 1" from the target's last XdndStatus. Then it sends XdndDrop when the target accepted, else XdndLeave;
// with --hold it waits for a line "drop" or "leave" on standard input first. After a drop it
// prints "finished 0" or "finished 1" from XdndFinished. It answers a SelectionRequest for TYPE
// at any time with the URIs joined by "\r\n". Exits 0 when the exchange ran to its end.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

xcb_connection_t* connection = nullptr;
xcb_window_t root = XCB_WINDOW_NONE;
xcb_window_t source = XCB_WINDOW_NONE;
std::string payload;
xcb_atom_t dataType = XCB_ATOM_NONE;

xcb_atom_t atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool isAware(xcb_window_t window) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom("XdndAware"), XCB_ATOM_ATOM, 0, 1),
                               nullptr),
        &std::free);
    return reply && reply->type == XCB_ATOM_ATOM && xcb_get_property_value_length(reply.get()) > 0;
}

/// The deepest XdndAware window under the root point.
xcb_window_t targetAt(int16_t x, int16_t y) {
    xcb_window_t found = XCB_WINDOW_NONE;
    xcb_window_t window = root;
    for (;;) {
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, root, window, x, y),
                                            nullptr),
            &std::free);
        if (!t || t->child == XCB_WINDOW_NONE) break;
        window = t->child;
        if (isAware(window)) found = window;
    }
    return found;
}

/// Ends the connection once the server has carried out every request sent on it: a server that
/// sees the connection close may drop requests it has not read yet, such as a last XdndLeave, and
/// the target would then think the drag still over it.
void disconnect() {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

void sendMessage(xcb_window_t target, const char* type, uint32_t l0, uint32_t l1, uint32_t l2, uint32_t l3,
                 uint32_t l4) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = atom(type);
    message.data.data32[0] = l0;
    message.data.data32[1] = l1;
    message.data.data32[2] = l2;
    message.data.data32[3] = l3;
    message.data.data32[4] = l4;
    xcb_send_event(connection, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

void answer(const xcb_selection_request_event_t& request) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = XCB_ATOM_NONE;
    if (request.target == dataType) {
        const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, dataType, 8,
                            uint32_t(payload.size()), payload.data());
        notify.property = property;
    } else if (request.target == atom("TARGETS")) {
        const xcb_atom_t targets[] = {atom("TARGETS"), dataType};
        const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                            targets);
        notify.property = property;
    }
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(connection);
}

/// Waits for a client message of that type, answering selection requests meanwhile.
std::optional<xcb_client_message_event_t> awaitMessage(const char* type, std::chrono::seconds limit) {
    const xcb_atom_t wanted = atom(type);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int fd = xcb_get_file_descriptor(connection);
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> held(event, &std::free);
            const auto kind = event->response_type & 0x7f;
            if (kind == XCB_SELECTION_REQUEST) answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            if (kind == XCB_CLIENT_MESSAGE) {
                const auto& message = *reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message.type == wanted) return message;
            }
        }
        if (xcb_connection_has_error(connection)) return std::nullopt;
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 50);
    }
    return std::nullopt;
}

/// Reads a line from standard input while answering selection requests.
std::string awaitLine() {
    const int fd = xcb_get_file_descriptor(connection);
    std::string line;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            std::free(event);
        }
        pollfd waits[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        ::poll(waits, 2, 50);
        if (waits[1].revents & (POLLIN | POLLHUP)) {
            char c = 0;
            const auto n = ::read(STDIN_FILENO, &c, 1);
            if (n <= 0) return line;
            if (c == '\n') return line;
            line += c;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool hold = false;
    if (!args.empty() && args.front() == "--hold") {
        hold = true;
        args.erase(args.begin());
    }
    if (args.size() < 3) {
        std::cerr << "usage: xdnd-source [--hold] X Y TYPE URI...\n";
        return 2;
    }
    const auto x = int16_t(std::stoi(args[0])), y = int16_t(std::stoi(args[1]));
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::cerr << "xdnd-source: no display\n";
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    dataType = atom(args[2].c_str());
    for (std::size_t i = 3; i < args.size(); ++i) payload += args[i] + "\r\n";

    source = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, source, root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, source, atom("XdndSelection"), XCB_CURRENT_TIME);
    xcb_flush(connection);

    const xcb_window_t target = targetAt(x, y);
    if (target == XCB_WINDOW_NONE) {
        std::cerr << "xdnd-source: no XdndAware window at " << x << "," << y << "\n";
        return 1;
    }
    sendMessage(target, "XdndEnter", source, 5u << 24, dataType, XCB_ATOM_NONE, XCB_ATOM_NONE);
    // A pointer that rests still sends a few positions, as a real drag does while the target reads
    // the offered data; the last answer counts.
    bool accepted = false;
    for (int attempt = 0; attempt < 5 && !accepted; ++attempt) {
        sendMessage(target, "XdndPosition", source, 0, (uint32_t(uint16_t(x)) << 16) | uint16_t(y), XCB_CURRENT_TIME,
                    atom("XdndActionCopy"));
        const auto status = awaitMessage("XdndStatus", std::chrono::seconds(10));
        if (!status) {
            std::cerr << "xdnd-source: no XdndStatus\n";
            return 1;
        }
        accepted = status->data.data32[1] & 1;
    }
    std::cout << "status " << (accepted ? 1 : 0) << std::endl;

    const std::string next = hold ? awaitLine() : (accepted ? "drop" : "leave");
    if (next != "drop") {
        sendMessage(target, "XdndLeave", source, 0, 0, 0, 0);
        disconnect();
        return 0;
    }
    sendMessage(target, "XdndDrop", source, 0, XCB_CURRENT_TIME, 0, 0);
    const auto finished = awaitMessage("XdndFinished", std::chrono::seconds(10));
    if (!finished) {
        std::cerr << "xdnd-source: no XdndFinished\n";
        return 1;
    }
    std::cout << "finished " << ((finished->data.data32[1] & 1) ? 1 : 0) << std::endl;
    disconnect();
    return 0;
}
