#pragma once
// The one table of keys the application names: the macOS virtual key code that settings store,
// the Linux evdev code of the same physical key (an X keycode is the evdev code plus 8), the name
// a Linux user reads, and the keysym name desktop key bindings are written with ("<Super>space").

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace daxel {

/// The Carbon modifier bits a stored shortcut carries. Command binds Ctrl, option Alt, shift
/// Shift and control Super.
namespace CarbonModifier {
inline constexpr uint32_t command = 0x100;
inline constexpr uint32_t shift = 0x200;
inline constexpr uint32_t option = 0x800;
inline constexpr uint32_t control = 0x1000;
/// All four: the bits chords are compared on (Caps Lock and the rest are ignored).
inline constexpr uint32_t chordMask = 0x1B00;
/// Command, option or control: Shift alone does not keep a chord out of normal typing.
inline constexpr uint32_t requiredMask = 0x1900;
}  // namespace CarbonModifier

namespace KeyTable {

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

}  // namespace KeyTable

}  // namespace daxel
