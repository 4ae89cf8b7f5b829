#pragma once
// A signed base-10 integer read from a whole text: an optional "+" or "-", then ASCII digits
// (leading zeros allowed); none when anything else is there or the value leaves 64 bits.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace teglo {

inline std::optional<int64_t> parseDecimalInteger(std::string_view text) {
    constexpr int64_t largest = std::numeric_limits<int64_t>::max();
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return std::nullopt;
        if (value > (largest - (text[at] - '0')) / 10) return std::nullopt;
        value = value * 10 + (text[at] - '0');
    }
    return negative ? -value : value;
}

}  // namespace teglo
