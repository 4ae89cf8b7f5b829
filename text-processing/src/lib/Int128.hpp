#pragma once
// 128-bit integers for number readings in both directions, and exact reading of digit strings
// into them. `__extension__` keeps -Wpedantic quiet about the compiler's own 128-bit types.

#include <optional>
#include <string_view>

namespace textnorm {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

/// The value of a non-empty string of ASCII digits, or nothing when it holds anything else or
/// does not fit in 128 bits.
inline std::optional<UInt128> parse_uint128(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    constexpr UInt128 max = ~UInt128{0};
    UInt128 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<unsigned>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace textnorm
