#pragma once
// One step of the published SplitMix64 generator on a 64-bit state, shared by every seeded
// source built on it.

#include <cstdint>

namespace daxel {

/// Advances `state` by the golden-ratio increment and returns the mixed 64 bits.
constexpr uint64_t splitMix64Next(uint64_t& state) noexcept {
    state += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace daxel
