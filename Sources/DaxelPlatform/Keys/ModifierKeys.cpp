#include "DaxelPlatform/Keys/ModifierKeys.hpp"

#include <array>

#include "DaxelPlatform/Keys/KeyEventTap.hpp"

namespace daxel::desktop::ModifierKeys {

namespace {

namespace f = ModifierFlag;

constexpr std::array<Key, 10> table{{
    {29, 59, f::control},      // Control_L
    {97, 62, f::control},      // Control_R
    {56, 58, f::alternate},    // Alt_L
    {100, 61, f::alternate},   // Alt_R, ISO_Level3_Shift
    {125, 55, f::command},     // Super_L
    {126, 54, f::command},     // Super_R
    {42, 56, f::shift},        // Shift_L
    {54, 60, f::shift},        // Shift_R
    {58, 57, f::capsLock},     // Caps_Lock
    {127, 63, f::secondaryFn}, // Menu, standing in for fn
}};

}  // namespace

std::span<const Key> keys() { return table; }

std::optional<Key> byEvdevCode(uint32_t evdevCode) {
    for (const Key& key : table)
        if (key.evdevCode == evdevCode) return key;
    return std::nullopt;
}

uint64_t flags(std::span<const uint16_t> downEvdevCodes) {
    uint64_t out = 0;
    for (uint16_t code : downEvdevCodes)
        if (auto key = byEvdevCode(code)) out |= key->flag;
    return out;
}

}  // namespace daxel::desktop::ModifierKeys
