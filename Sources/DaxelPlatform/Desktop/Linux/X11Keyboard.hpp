#pragma once
// Synthetic key chords on X11: the key that types a character in the current keyboard layout
// and group (xkbcommon, asked afresh for every chord so a layout switch is honoured), and the
// chord itself through XTest, posted to whatever window has keyboard focus. Held modifiers are
// released first so they do not join the chord; the presses and releases go in one batch,
// followed by a checked round trip. One xcb connection of its own, used under a lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace daxel::desktop::linux_desktop {

class X11Keyboard {
public:
    enum Modifier : uint32_t { control = 1, alt = 2, shift = 4, super = 8 };

    /// None when no X display can be opened or the server lacks XTest or XKB.
    static std::unique_ptr<X11Keyboard> open();
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    /// The lowest key code whose first-level symbol in the current group types `character`
    /// (one UTF-8 character, compared case-insensitively); none when no key does.
    std::optional<uint16_t> keyCodeTyping(std::string_view character);
    /// Presses the modifiers (a mask of Modifier), then the key, and releases them all;
    /// whether the server took every request.
    bool postChord(uint32_t modifiers, uint16_t keyCode);

    struct Impl;

private:
    explicit X11Keyboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    std::mutex mutex_;
};

}  // namespace daxel::desktop::linux_desktop
