#include "DaxelPlatform/Desktop/Linux/XInputKeyTap.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "DaxelPlatform/Desktop/Linux/DetectableAutoRepeat.hpp"
#include "DaxelPlatform/HotKeys/KeyTable.hpp"
#include "DaxelPlatform/Keys/ModifierKeys.hpp"

namespace daxel::desktop {

struct XInputKeyTap::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_keycode_t grabbed = 0;  ///< the X key code taken from the applications, 0 for none
    uint8_t opcode = 0;
    int wake = -1;
    ~Connection() {
        if (wake >= 0) ::close(wake);
        if (connection) xcb_disconnect(connection);
    }
    void interrupt() const {
        const uint64_t one = 1;
        if (wake >= 0 && ::write(wake, &one, sizeof one) < 0) {
            // The thread also ends with the connection.
        }
    }
};

XInputKeyTap::XInputKeyTap() = default;

XInputKeyTap::~XInputKeyTap() { remove(); }

namespace {

std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> rawConnect(int& screenNumber) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return {nullptr, xcb_disconnect};
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (c && xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        c = nullptr;
    }
    return {c, xcb_disconnect};
}

/// Whether the server speaks XInput 2.1 or later.
bool hasRecentXInput(xcb_connection_t* c) {
    const auto* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (!xinput || !xinput->present) return false;
    auto* version = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 1), nullptr);
    const bool recent = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
    std::free(version);
    return recent;
}

}  // namespace

bool XInputKeyTap::connect() {
    int screenNumber = 0;
    auto c = rawConnect(screenNumber);
    if (!c || !hasRecentXInput(c.get())) return false;
    const auto* xinput = xcb_get_extension_data(c.get(), &xcb_input_id);
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return false;
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
             XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_input_xi_select_events(c.get(), screens.data->root, 1, &select.head);
    // A taken key held down comes through the tap's grab: without detectable auto-repeat each
    // repeat would read as a release and a press, and dictation would stop and start again.
    useDetectableAutoRepeat(c.get());
    xcb_flush(c.get());
    auto connection = std::make_unique<Connection>();
    connection->opcode = xinput->major_opcode;
    connection->root = screens.data->root;
    connection->connection = c.release();
    connection->wake = ::eventfd(0, EFD_CLOEXEC);
    Connection* raw = connection.get();
    connection_ = std::move(connection);
    grabTakenKeyLocked();
    thread_ = std::jthread([this, raw](std::stop_token stop) { run(stop, raw); });
    return true;
}

bool XInputKeyTap::install(KeyTapCallback callback) {
    std::lock_guard lock(mutex_);
    if (connection_) return false;
    callback_ = std::move(callback);
    if (connect()) return true;
    callback_ = nullptr;
    return false;
}

void XInputKeyTap::enable() {
    std::lock_guard lock(mutex_);
    if (!callback_) return;
    if (connection_ && !xcb_connection_has_error(connection_->connection)) return;
    if (connection_) {
        // Called from the tap's own callback, the old thread ends by itself after it.
        connection_->interrupt();
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        thread_ = std::jthread();
        retired_.push_back(std::move(connection_));
    }
    connect();
}

void XInputKeyTap::remove() {
    std::unique_ptr<Connection> connection;
    std::jthread thread;
    {
        std::lock_guard lock(mutex_);
        callback_ = nullptr;
        connection = std::move(connection_);
        thread = std::move(thread_);
    }
    if (connection) connection->interrupt();
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
            std::lock_guard lock(mutex_);
            retired_.push_back(std::move(connection));
        } else {
            thread.join();
        }
    }
}

void XInputKeyTap::setTakenKey(std::optional<uint16_t> macCode) {
    std::lock_guard lock(mutex_);
    takenKey_ = macCode;
    grabTakenKeyLocked();
}

void XInputKeyTap::grabTakenKeyLocked() {
    if (!connection_) return;
    xcb_connection_t* c = connection_->connection;
    xcb_keycode_t wanted = 0;
    if (takenKey_)
        for (const auto& key : ModifierKeys::keys())
            if (key.macCode == *takenKey_) wanted = static_cast<xcb_keycode_t>(key.evdevCode + KeyTable::xKeycodeOffset);
    if (wanted == connection_->grabbed) return;
    if (connection_->grabbed) xcb_ungrab_key(c, connection_->grabbed, connection_->root, XCB_MOD_MASK_ANY);
    connection_->grabbed = 0;
    if (wanted) {
        // Both modes asynchronous: the tap never freezes the keyboard; another client's grab of
        // the key leaves it listening only.
        auto* error = xcb_request_check(c, xcb_grab_key_checked(c, 0, connection_->root, XCB_MOD_MASK_ANY, wanted,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (!error) connection_->grabbed = wanted;
        std::free(error);
    }
    xcb_flush(c);
}

bool XInputKeyTap::hasListenAccess() {
    int screenNumber = 0;
    auto c = rawConnect(screenNumber);
    return c && hasRecentXInput(c.get());
}

bool XInputKeyTap::requestListenAccess() { return hasListenAccess(); }

void XInputKeyTap::run(std::stop_token stop, Connection* connection) {
    std::vector<uint16_t> down;  // evdev codes of the modifier keys held
    auto deliver = [&](const KeyTapEvent& event) {
        KeyTapCallback callback;
        {
            std::lock_guard lock(mutex_);
            callback = callback_;
        }
        if (callback) callback(event);
    };
    auto change = [&](uint8_t keycode, bool pressed) {
        const uint32_t evdev = keycode >= KeyTable::xKeycodeOffset ? keycode - KeyTable::xKeycodeOffset : 0;
        auto key = ModifierKeys::byEvdevCode(evdev);
        if (!key) return;
        const auto at = std::find(down.begin(), down.end(), key->evdevCode);
        const bool wasDown = at != down.end();
        if (pressed && !wasDown) down.push_back(key->evdevCode);
        if (!pressed && wasDown) down.erase(at);
        // Auto-repeat sends presses of a key already down, and a taken key comes both raw and
        // through the grab: no change to report.
        if (pressed != wasDown) deliver({KeyTapEventType::flagsChanged, key->macCode, ModifierKeys::flags(down)});
    };
    pollfd fds[2] = {{xcb_get_file_descriptor(connection->connection), POLLIN, 0}, {connection->wake, POLLIN, 0}};
    while (!stop.stop_requested()) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection->connection)) {
            const uint8_t type = event->response_type & 0x7f;
            auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if (type == XCB_GE_GENERIC && generic->extension == connection->opcode &&
                (generic->event_type == XCB_INPUT_RAW_KEY_PRESS || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
                auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
                change(static_cast<uint8_t>(raw->detail), generic->event_type == XCB_INPUT_RAW_KEY_PRESS);
            } else if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                // The taken key while the tap's grab holds the keyboard: the server sends its
                // release only here.
                change(reinterpret_cast<xcb_key_press_event_t*>(event)->detail, type == XCB_KEY_PRESS);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection->connection)) {
            deliver({KeyTapEventType::tapDisabledByUserInput, 0, 0});
            return;
        }
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) return;
    }
}

}  // namespace daxel::desktop
