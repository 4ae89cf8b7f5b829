#include "DaxelPlatform/HotKeys/Linux/X11HotKeySystem.hpp"

#include "DaxelPlatform/Desktop/Linux/DetectableAutoRepeat.hpp"
#include "DaxelPlatform/HotKeys/KeyTable.hpp"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace daxel {

namespace {

constexpr uint16_t chordBits = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Num Lock's evdev code; the modifier it drives is read from the server's modifier map.
constexpr uint8_t numLockKeycode = 69 + KeyTable::xKeycodeOffset;

}  // namespace

struct X11HotKeySystem::Impl {
    struct Grab {
        uint8_t keycode;
        uint16_t modifiers;
        HotKeyID id;
    };

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t wakeWindow = 0;
    uint16_t numLockMask = XCB_MOD_MASK_2;
    PostToMain post;
    std::weak_ptr<Impl> self;
    X11HotKeySystem* owner = nullptr;  // main actor only

    std::mutex mutex;
    std::map<HotKeyRef, Grab> grabs;  // guarded by mutex
    std::set<uint8_t> held;           // grabbed keys down now; guarded by mutex
    HotKeyRef next = 1;
    std::thread reader;

    std::array<uint16_t, 4> variants(uint16_t modifiers) const {
        return {modifiers, uint16_t(modifiers | XCB_MOD_MASK_LOCK), uint16_t(modifiers | numLockMask),
                uint16_t(modifiers | XCB_MOD_MASK_LOCK | numLockMask)};
    }

    void readNumLockMask() {
        auto reply = xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!reply) return;
        const int perModifier = reply->keycodes_per_modifier;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < perModifier; ++i)
                if (codes[mod * perModifier + i] == numLockKeycode) numLockMask = uint16_t(1u << mod);
        std::free(reply);
    }

    void ungrab(uint8_t keycode, uint16_t modifiers) {
        for (uint16_t m : variants(modifiers)) xcb_ungrab_key(connection, keycode, root, m);
        xcb_flush(connection);
    }

    void read() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<xcb_client_message_event_t*>(event)->window == wakeWindow) {
                std::free(event);
                return;
            }
            if (type == XCB_KEY_RELEASE) {
                std::lock_guard lock(mutex);
                held.erase(reinterpret_cast<xcb_key_release_event_t*>(event)->detail);
            } else if (type == XCB_KEY_PRESS) {
                deliver(*reinterpret_cast<xcb_key_press_event_t*>(event));
            }
            std::free(event);
        }
    }

    void deliver(const xcb_key_press_event_t& press) {
        std::optional<HotKeyID> id;
        {
            std::lock_guard lock(mutex);
            // With detectable auto-repeat a held key repeats as presses alone: a hot key fires
            // once per press.
            if (!held.insert(press.detail).second) return;
            for (auto& [ref, grab] : grabs)
                if (grab.keycode == press.detail && grab.modifiers == (press.state & chordBits)) id = grab.id;
        }
        if (!id) return;
        post([weak = self, id = *id, time = press.time] {
            auto impl = weak.lock();
            if (impl && impl->owner) impl->owner->dispatch(id, time);
        });
    }
};

uint16_t X11HotKeySystem::xModifiers(uint32_t carbonModifiers) {
    uint16_t m = 0;
    if (carbonModifiers & CarbonModifier::command) m |= XCB_MOD_MASK_CONTROL;
    if (carbonModifiers & CarbonModifier::option) m |= XCB_MOD_MASK_1;
    if (carbonModifiers & CarbonModifier::shift) m |= XCB_MOD_MASK_SHIFT;
    if (carbonModifiers & CarbonModifier::control) m |= XCB_MOD_MASK_4;
    return m;
}

X11HotKeySystem::X11HotKeySystem(PostToMain postToMain, const std::string& display)
    : impl_(std::make_shared<Impl>()) {
    auto& impl = *impl_;
    impl.post = std::move(postToMain);
    impl.self = impl_;
    impl.owner = this;
    int screenNumber = 0;
    impl.connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (xcb_connection_has_error(impl.connection)) {
        xcb_disconnect(impl.connection);
        throw std::runtime_error("No X display to register global hot keys on.");
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(impl.connection));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    impl.root = it.data->root;
    // A window of our own that the destructor sends a message to, to end the reader's wait.
    impl.wakeWindow = xcb_generate_id(impl.connection);
    xcb_create_window(impl.connection, XCB_COPY_FROM_PARENT, impl.wakeWindow, impl.root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    impl.readNumLockMask();
    // Without detectable auto-repeat a held chord fires once per repeat.
    desktop::useDetectableAutoRepeat(impl.connection);
    xcb_flush(impl.connection);
    impl.reader = std::thread([&impl] { impl.read(); });
}

X11HotKeySystem::~X11HotKeySystem() {
    auto& impl = *impl_;
    impl.owner = nullptr;
    {
        std::lock_guard lock(impl.mutex);
        for (auto& [ref, grab] : impl.grabs) impl.ungrab(grab.keycode, grab.modifiers);
        impl.grabs.clear();
    }
    xcb_client_message_event_t wake{};
    wake.response_type = XCB_CLIENT_MESSAGE;
    wake.format = 32;
    wake.window = impl.wakeWindow;
    wake.type = XCB_ATOM_NONE;
    xcb_send_event(impl.connection, false, impl.wakeWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
    xcb_flush(impl.connection);
    impl.reader.join();
    xcb_destroy_window(impl.connection, impl.wakeWindow);
    xcb_disconnect(impl.connection);
    impl.connection = nullptr;
}

std::optional<HotKeyRef> X11HotKeySystem::registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id) {
    auto key = KeyTable::byMacCode(keyCode);
    if (!key) return std::nullopt;
    auto& impl = *impl_;
    const uint8_t keycode = uint8_t(key->evdevCode + KeyTable::xKeycodeOffset);
    const uint16_t xmods = xModifiers(modifiers);
    std::lock_guard lock(impl.mutex);
    // A chord one of our own registrants holds is refused like one of another client: X would
    // let the same connection grab it twice.
    for (auto& [ref, grab] : impl.grabs)
        if (grab.keycode == keycode && grab.modifiers == xmods) return std::nullopt;
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t m : impl.variants(xmods))
        cookies.push_back(xcb_grab_key_checked(impl.connection, 1, impl.root, m, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(impl.connection, cookie)) {
            refused = true;  // BadAccess: another client holds this variant
            std::free(error);
        }
    }
    if (refused) {
        // Give back the variants that were taken; ungrabbing one we never held changes nothing
        // for the client that holds it.
        impl.ungrab(keycode, xmods);
        return std::nullopt;
    }
    auto ref = impl.next++;
    impl.grabs.emplace(ref, Impl::Grab{keycode, xmods, id});
    return ref;
}

void X11HotKeySystem::unregisterHotKey(HotKeyRef ref) {
    auto& impl = *impl_;
    std::lock_guard lock(impl.mutex);
    auto it = impl.grabs.find(ref);
    if (it == impl.grabs.end()) return;
    impl.ungrab(it->second.keycode, it->second.modifiers);
    // A key we no longer grab sends us no release.
    impl.held.erase(it->second.keycode);
    impl.grabs.erase(it);
}

}  // namespace daxel
