#pragma once
// The seeded generator of the speech-token engines: the published SplitMix64 on a 64-bit state.
// One request seeds one generator and draws every random number of its synthesis from it, so a
// seed fixes the output. Engines with generators of their own seed them from `next()`.

#include <cmath>
#include <cstdint>

#include "DaxelCore/Support/SplitMixStep.hpp"

namespace teglo {

struct SplitMix64 {
    uint64_t state = 0;

    /// The state is the seed as given.
    explicit SplitMix64(uint64_t seed) noexcept : state(seed) {}

    uint64_t next() noexcept { return daxel::splitMix64Next(state); }

    /// Uniform in [0, 1) on 53 bits.
    double nextUnitDouble() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    /// The unit draw rounded to single precision (it may round up to 1.0).
    float nextUnitFloat() noexcept { return static_cast<float>(nextUnitDouble()); }

    /// One standard normal value by Box–Muller in double precision, u1 drawn before u2.
    double nextGaussian() noexcept {
        const double u1 = nextUnitDouble();
        const double u2 = nextUnitDouble();
        return std::sqrt(-2.0 * std::log(u1 > 1e-12 ? u1 : 1e-12)) * std::cos(6.283185307179586 * u2);
    }
};

}  // namespace teglo
