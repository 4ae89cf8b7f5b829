#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo::vector {
namespace {

uint16_t half(float value) {
    uint16_t out = 0;
    convertToHalf(&value, &out, 1);
    return out;
}

TEST(Float16, RoundsToNearestEvenAcrossEveryRange) {
    const struct {
        float value;
        uint16_t bits;
        const char* what;
    } cases[] = {
        {0.0f, 0x0000, "zero"},
        {-0.0f, 0x8000, "negative zero"},
        {1.0f, 0x3c00, "one"},
        {-2.5f, 0xc100, "negative"},
        {0.1f, 0x2e66, "a fraction that rounds down"},
        {1.0f + 0x1p-11f, 0x3c00, "a tie goes to the even mantissa below"},
        {1.0f + 3 * 0x1p-11f, 0x3c02, "a tie goes to the even mantissa above"},
        {1.0f + 0x1p-11f + 0x1p-20f, 0x3c01, "just above a tie rounds up"},
        {2.0f - 0x1p-12f, 0x4000, "a carry moves on to the next exponent"},
        {65504.0f, 0x7bff, "the largest half"},
        {65519.0f, 0x7bff, "just below the tie with infinity"},
        {65520.0f, 0x7c00, "the tie with infinity"},
        {-1e9f, 0xfc00, "beyond the range"},
        {std::numeric_limits<float>::infinity(), 0x7c00, "infinity"},
        {0x1p-14f, 0x0400, "the smallest normal half"},
        {0x1p-14f - 0x1p-26f, 0x0400, "just below it rounds up to it"},
        {0x1p-24f, 0x0001, "the smallest subnormal half"},
        {0x1p-25f, 0x0000, "half of it is a tie that goes to zero"},
        {0x1p-25f + 0x1p-40f, 0x0001, "just above half of it"},
        {3 * 0x1p-25f, 0x0002, "a subnormal tie goes to the even one above"},
        {-1023 * 0x1p-24f, 0x83ff, "the largest subnormal half"},
        {1e-30f, 0x0000, "far below the range"},
        {std::numeric_limits<float>::denorm_min(), 0x0000, "a subnormal float"},
    };
    for (const auto& c : cases) EXPECT_EQ(half(c.value), c.bits) << c.what;

    for (const float nan : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                            std::bit_cast<float>(0x7f800001u)}) {
        const uint16_t bits = half(nan);
        EXPECT_EQ(bits & 0x7c00, 0x7c00) << std::bit_cast<uint32_t>(nan);
        EXPECT_NE(bits & 0x03ff, 0) << std::bit_cast<uint32_t>(nan);  // still a NaN, not infinity
        EXPECT_EQ(bits & 0x8000, (std::bit_cast<uint32_t>(nan) >> 16) & 0x8000);
    }

    const std::vector<float> source{1.0f, -0.0f, 65520.0f};
    std::vector<uint16_t> destination(source.size());
    convertToHalf(source.data(), destination.data(), source.size());
    EXPECT_EQ(destination, (std::vector<uint16_t>{0x3c00, 0x8000, 0x7c00}));
}

TEST(Float16, EveryHalfWidensExactlyAndNarrowsBackToItself) {
    std::vector<uint16_t> halves(65536);
    for (uint32_t h = 0; h < 65536; ++h) halves[h] = static_cast<uint16_t>(h);
    std::vector<float> floats(halves.size());
    convertFromHalf(halves.data(), floats.data(), halves.size());
    for (uint32_t h = 0; h < 65536; ++h) {
        const bool nan = (h & 0x7c00u) == 0x7c00u && (h & 0x03ffu) != 0;
        EXPECT_EQ(std::isnan(floats[h]), nan) << std::hex << h;
        if (!nan) {
            EXPECT_EQ(half(floats[h]), h) << std::hex << h;
        }
    }
    const struct {
        uint16_t bits;
        float value;
    } known[] = {{0x0001, 0x1p-24f}, {0x03ff, 1023 * 0x1p-24f}, {0x0400, 0x1p-14f}, {0x3c00, 1.0f},
                 {0xc100, -2.5f},    {0x7bff, 65504.0f},         {0xfc00, -std::numeric_limits<float>::infinity()}};
    for (const auto& k : known) {
        float out = 0;
        convertFromHalf(&k.bits, &out, 1);
        EXPECT_EQ(out, k.value) << std::hex << k.bits;
    }
}

}  // namespace
}  // namespace teglo::vector
