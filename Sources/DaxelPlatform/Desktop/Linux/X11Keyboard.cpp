#include "DaxelPlatform/Desktop/Linux/X11Keyboard.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <vector>

namespace daxel::desktop::linux_desktop {

namespace {

/// The evdev key codes of the left modifier keys, for a keymap that names none.
constexpr uint16_t fallbackControl = 37, fallbackShift = 50, fallbackAlt = 64, fallbackSuper = 133;

struct Keymap {
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    ~Keymap() {
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
    }
};

}  // namespace

struct X11Keyboard::Impl {
    xcb_connection_t* connection = nullptr;
    xkb_context* context = nullptr;
    int32_t device = -1;
    xcb_window_t root = 0;

    ~Impl() {
        if (context) xkb_context_unref(context);
        if (connection) xcb_disconnect(connection);
    }

    bool load(Keymap& out) const {
        out.keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!out.keymap) return false;
        out.state = xkb_x11_state_new_from_device(out.keymap, connection, device);
        return out.state != nullptr;
    }

    /// The lowest key whose first level in the effective group produces `wanted` (a keysym).
    static std::optional<uint16_t> keyFor(const Keymap& map, xkb_keysym_t wanted, bool lowering) {
        const xkb_layout_index_t group = xkb_state_serialize_layout(map.state, XKB_STATE_LAYOUT_EFFECTIVE);
        const xkb_keycode_t last = xkb_keymap_max_keycode(map.keymap);
        for (xkb_keycode_t code = xkb_keymap_min_keycode(map.keymap); code <= last && code <= 0xFFFF; ++code) {
            const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(map.keymap, code);
            if (layouts == 0) continue;
            const xkb_layout_index_t layout = group < layouts ? group : 0;
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(map.keymap, code, layout, 0, &syms) < 1) continue;
            const xkb_keysym_t sym = lowering ? xkb_keysym_to_lower(syms[0]) : syms[0];
            if (sym == wanted) return static_cast<uint16_t>(code);
        }
        return std::nullopt;
    }
};

std::unique_ptr<X11Keyboard> X11Keyboard::open() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    auto impl = std::make_unique<Impl>();
    int screenNumber = 0;
    impl->connection = xcb_connect(nullptr, &screenNumber);
    if (!impl->connection || xcb_connection_has_error(impl->connection)) return nullptr;
    const auto* xtest = xcb_get_extension_data(impl->connection, &xcb_test_id);
    if (!xtest || !xtest->present) return nullptr;
    if (!xkb_x11_setup_xkb_extension(impl->connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    impl->device = xkb_x11_get_core_keyboard_device_id(impl->connection);
    impl->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (impl->device < 0 || !impl->context) return nullptr;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(impl->connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return nullptr;
    impl->root = screens.data->root;
    return std::unique_ptr<X11Keyboard>(new X11Keyboard(std::move(impl)));
}

X11Keyboard::X11Keyboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Keyboard::~X11Keyboard() = default;

std::optional<uint16_t> X11Keyboard::keyCodeTyping(std::string_view character) {
    if (character.empty()) return std::nullopt;
    std::size_t at = 0;
    const char32_t codePoint = Text::decodeCodePoint(character, at);
    const xkb_keysym_t sym = xkb_utf32_to_keysym(static_cast<uint32_t>(codePoint));
    if (sym == XKB_KEY_NoSymbol) return std::nullopt;
    std::lock_guard lock(mutex_);
    Keymap map;
    if (!impl_->load(map)) return std::nullopt;
    return Impl::keyFor(map, xkb_keysym_to_lower(sym), true);
}

bool X11Keyboard::postChord(uint32_t modifiers, uint16_t keyCode) {
    if (keyCode < 8 || keyCode > 255) return false;
    std::lock_guard lock(mutex_);
    xcb_connection_t* c = impl_->connection;
    if (xcb_connection_has_error(c)) return false;

    Keymap map;
    const bool haveMap = impl_->load(map);
    auto modifierKey = [&](xkb_keysym_t sym, uint16_t fallback) {
        const auto found = haveMap ? Impl::keyFor(map, sym, false) : std::nullopt;
        return found && *found <= 255 ? *found : fallback;
    };
    std::vector<uint8_t> chord;
    if (modifiers & control) chord.push_back(static_cast<uint8_t>(modifierKey(XKB_KEY_Control_L, fallbackControl)));
    if (modifiers & alt) chord.push_back(static_cast<uint8_t>(modifierKey(XKB_KEY_Alt_L, fallbackAlt)));
    if (modifiers & shift) chord.push_back(static_cast<uint8_t>(modifierKey(XKB_KEY_Shift_L, fallbackShift)));
    if (modifiers & super) chord.push_back(static_cast<uint8_t>(modifierKey(XKB_KEY_Super_L, fallbackSuper)));

    // Modifier keys the user (or an earlier chord) still holds would join the chord.
    std::vector<uint8_t> held;
    {
        auto* keys = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
        auto* mapping = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
        if (keys && mapping) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
            const int count = xcb_get_modifier_mapping_keycodes_length(mapping);
            for (int i = 0; i < count; ++i) {
                const uint8_t code = codes[i];
                if (code != 0 && (keys->keys[code / 8] >> (code % 8)) & 1) held.push_back(code);
            }
        }
        std::free(keys);
        std::free(mapping);
    }

    std::vector<std::pair<uint8_t, uint8_t>> batch;
    for (uint8_t code : held) batch.push_back({XCB_KEY_RELEASE, code});
    for (uint8_t code : chord) batch.push_back({XCB_KEY_PRESS, code});
    batch.push_back({XCB_KEY_PRESS, static_cast<uint8_t>(keyCode)});
    batch.push_back({XCB_KEY_RELEASE, static_cast<uint8_t>(keyCode)});
    for (auto it = chord.rbegin(); it != chord.rend(); ++it) batch.push_back({XCB_KEY_RELEASE, *it});
    for (std::size_t i = 0; i + 1 < batch.size(); ++i)
        xcb_test_fake_input(c, batch[i].first, batch[i].second, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // The last request is checked: its round trip proves the server took the whole batch.
    const auto last = xcb_test_fake_input_checked(c, batch.back().first, batch.back().second, XCB_CURRENT_TIME,
                                                  XCB_NONE, 0, 0, 0);
    xcb_generic_error_t* error = xcb_request_check(c, last);
    const bool ok = !error && !xcb_connection_has_error(c);
    std::free(error);
    return ok;
}

}  // namespace daxel::desktop::linux_desktop
