#include "TegloPlatform/Accelerate/Float16.hpp"

#include <bit>

namespace teglo::vector {

namespace {

/// One float as binary16, rounded to nearest with ties to even, from its bits alone: no
/// compiler's half type is needed.
uint16_t toHalf(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x7f800000u) {
        // Infinity stays infinity; a NaN stays a NaN, quiet, with the top bits of its payload.
        const uint32_t payload = magnitude > 0x7f800000u ? 0x200u | ((magnitude >> 13) & 0x3ffu) : 0u;
        return static_cast<uint16_t>(sign | 0x7c00u | payload);
    }
    // 65520 lies halfway between the largest half (65504) and the next power of two, and ties
    // go to the even one, infinity.
    if (magnitude >= 0x477ff000u) return static_cast<uint16_t>(sign | 0x7c00u);
    const uint32_t exponent = magnitude >> 23;
    const uint32_t mantissa = magnitude & 0x7fffffu;
    const auto rounded = [](uint32_t kept, uint32_t rest, uint32_t halfway) {
        return kept + ((rest > halfway || (rest == halfway && (kept & 1u))) ? 1u : 0u);
    };
    if (exponent >= 113) {
        // A normal half; a carry out of the mantissa moves on to the next exponent, as it should.
        const uint32_t kept = ((exponent - 112) << 10) | (mantissa >> 13);
        return static_cast<uint16_t>(sign | rounded(kept, mantissa & 0x1fffu, 0x1000u));
    }
    // Below 2^-14: a subnormal half counts units of 2^-24. The float's value in those units is
    // its full significand shifted right by 126 - exponent; from 25 places on it is below half a
    // unit and rounds to zero (the float's own subnormals among them).
    const uint32_t shift = 126 - exponent;
    if (exponent == 0 || shift >= 25) return sign;
    const uint32_t significand = mantissa | 0x800000u;
    const uint32_t rest = significand & ((1u << shift) - 1);
    return static_cast<uint16_t>(sign | rounded(significand >> shift, rest, 1u << (shift - 1)));
}

float fromHalf(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1fu;
    uint32_t mantissa = h & 0x3ffu;
    if (exponent == 0x1f) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    if (exponent != 0) return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0) return std::bit_cast<float>(sign);
    // A subnormal half: shift its significand up to a normal float's.
    uint32_t e = 113;
    while (!(mantissa & 0x400u)) {
        mantissa <<= 1;
        --e;
    }
    return std::bit_cast<float>(sign | (e << 23) | ((mantissa & 0x3ffu) << 13));
}

}  // namespace

void convertFromHalf(const uint16_t* source, float* destination, size_t n) {
    for (size_t i = 0; i < n; ++i) destination[i] = fromHalf(source[i]);
}

void convertToHalf(const float* source, uint16_t* destination, size_t n) {
    for (size_t i = 0; i < n; ++i) destination[i] = toHalf(source[i]);
}

}  // namespace teglo::vector
