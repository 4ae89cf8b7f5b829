#pragma once
// The one table of keys the application names: the macOS virtual key code that settings store,
// the Linux evdev code of the same physical key (an X keycode is the evdev code plus 8), the name
// a Linux user reads, and the keysym name desktop key bindings are written with ("<Super>space").

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace daxel::KeyTable {

struct Key {
    uint16_t macCode;
    uint16_t evdevCode;
    /// What the user reads; empty for a key that has no name (keypad Enter).
    std::string_view name;
    /// The keysym name of desktop accelerators.
    std::string_view keysym;
};

/// The 68 named keys and keypad Enter, ordered by macOS key code.
std::span<const Key> keys();

std::optional<Key> byMacCode(uint32_t macCode);
std::optional<Key> byEvdevCode(uint32_t evdevCode);
/// Letters match in either case ("a" and "A").
std::optional<Key> byKeysym(std::string_view keysym);

/// The name a user reads, or nothing for an unnamed key.
std::optional<std::string_view> name(uint32_t macCode);

inline constexpr uint32_t xKeycodeOffset = 8;

}  // namespace daxel::KeyTable
