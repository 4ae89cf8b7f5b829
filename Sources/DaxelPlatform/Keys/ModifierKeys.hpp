#pragma once
// The modifier keys the dictation key tap reports: the Linux evdev code of each physical key
// (an X keycode is the evdev code plus 8), the macOS virtual key code settings name it by, and
// the flag it holds while down. fn has no key of its own on Linux; the Menu key stands in for it.

#include <cstdint>
#include <optional>
#include <span>

namespace daxel::desktop::ModifierKeys {

struct Key {
    uint16_t evdevCode;
    uint16_t macCode;
    uint64_t flag;
};

std::span<const Key> keys();
std::optional<Key> byEvdevCode(uint32_t evdevCode);
/// The flags held while the given keys are down: a flag holds while either key of its pair is.
uint64_t flags(std::span<const uint16_t> downEvdevCodes);

}  // namespace daxel::desktop::ModifierKeys
