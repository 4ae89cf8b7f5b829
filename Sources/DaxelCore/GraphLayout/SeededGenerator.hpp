#pragma once
// A tiny deterministic random source (SplitMix64) and a process-independent string hash
// (64-bit FNV-1a), so graph layouts come out the same on every run and every machine.

#include <cstdint>
#include <limits>
#include <string_view>

#include "DaxelCore/Support/SplitMixStep.hpp"

namespace daxel {

struct SeededGenerator {
    using result_type = uint64_t;

    uint64_t state = 0;

    explicit SeededGenerator(uint64_t seed) noexcept : state(seed) {}

    /// One SplitMix64 step.
    uint64_t next() noexcept { return splitMix64Next(state); }

    /// A value in [0, 1) from the top 53 bits of one output.
    double unit() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // The standard uniform random bit generator interface, for <random>'s distributions.
    static constexpr uint64_t min() noexcept { return 0; }
    static constexpr uint64_t max() noexcept { return std::numeric_limits<uint64_t>::max(); }
    uint64_t operator()() noexcept { return next(); }

    /// FNV-1a over the bytes of the text.
    static constexpr uint64_t stableHash(std::string_view text) noexcept {
        uint64_t h = 0xCBF29CE484222325ULL;
        for (char c : text) {
            h ^= static_cast<uint8_t>(c);
            h *= 0x100000001B3ULL;
        }
        return h;
    }
};

}  // namespace daxel
