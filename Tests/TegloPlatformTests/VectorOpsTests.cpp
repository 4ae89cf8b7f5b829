#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace teglo {
namespace {

TEST(VectorOps, MaxviGivesTheLargestValueAndTheLowestIndexHoldingIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> values;
        float value;
        size_t index;
    };
    const std::vector<Case> cases{
        {{1, 3, 2}, 3, 1},
        {{2, 5, 5, 1}, 5, 1},
        {{-4, -2, -3}, -2, 1},
        {{nan, 1, nan, 0}, 1, 1},
        {{-inf, -inf}, -inf, 0},
        {{7}, 7, 0},
        {{}, -inf, 0},
    };
    for (const auto& [values, value, index] : cases) {
        float gotValue = 0;
        size_t gotIndex = 99;
        vector::maxvi(values.data(), values.size(), gotValue, gotIndex);
        EXPECT_EQ(gotValue, value);
        EXPECT_EQ(gotIndex, index);
    }
}

// Distance in representable floats between two values of the same sign.
int64_t floatsApart(float a, float b) {
    return std::llabs(int64_t{std::bit_cast<int32_t>(a)} - int64_t{std::bit_cast<int32_t>(b)});
}

TEST(VectorOps, ExpIsWithinOneUnitInTheLastPlaceOfStdExp) {
    // Every 997th float from -110 to 90: past underflow to 0, through the subnormal results, up
    // to overflow to infinity; in place, on a length that leaves a tail after the vector loop.
    std::vector<float> x;
    for (uint32_t bits = std::bit_cast<uint32_t>(-110.0f); bits > 0x80000000u; bits -= 997)
        x.push_back(std::bit_cast<float>(bits));
    for (uint32_t bits = 0; std::bit_cast<float>(bits) < 90.0f; bits += 997) x.push_back(std::bit_cast<float>(bits));
    while (x.size() % 8 != 3) x.push_back(0.5f);
    std::vector<float> y = x;
    vector::exp(y.data(), y.data(), y.size());
    int64_t worst = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const int64_t apart = floatsApart(y[i], std::exp(x[i]));
        ASSERT_LE(apart, 1) << x[i] << ": " << y[i] << " against " << std::exp(x[i]);
        worst = std::max(worst, apart);
    }
    EXPECT_EQ(worst, 1) << "the sweep reaches values that round differently";

    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> special{0.0f, -0.0f, inf, -inf, 88.72f, 88.73f, -103.9f, -104.5f, 1.0f};
    const std::vector<float> expected{1.0f, 1.0f, inf, 0.0f, std::exp(88.72f), inf, std::exp(-103.9f), 0.0f, std::exp(1.0f)};
    std::vector<float> out(special.size());
    vector::exp(special.data(), out.data(), special.size());
    for (size_t i = 0; i < special.size(); ++i) EXPECT_LE(floatsApart(out[i], expected[i]), 1) << special[i];
    EXPECT_GT(out[6], 0.0f) << "the smallest subnormal result survives";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vector::exp(&nan, out.data(), 1);
    EXPECT_TRUE(std::isnan(out[0]));
}

TEST(VectorOps, MaxvAndSumCoverTheVectorLoopAndItsTail) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> values;
        float largest;
    };
    std::vector<float> longRow(21, -1.0f);
    longRow[3] = nan;
    longRow[19] = 4.0f;  // in the tail after two rounds of eight
    std::vector<float> inLanes = longRow;
    inLanes[19] = -1.0f;
    inLanes[12] = 2.5f;
    const std::vector<Case> cases{
        {{}, -inf}, {{nan, nan}, -inf}, {{-inf, -3.0f}, -3.0f}, {longRow, 4.0f}, {inLanes, 2.5f},
    };
    for (const auto& [values, largest] : cases) EXPECT_EQ(vector::maxv(values.data(), values.size()), largest);

    // 1 + 2 + … + n exactly, which a single-precision running sum loses beyond 2^24.
    for (size_t n : {0u, 1u, 7u, 8u, 9u, 8194u}) {
        std::vector<float> counting(n);
        for (size_t i = 0; i < n; ++i) counting[i] = static_cast<float>(i + 1);
        EXPECT_EQ(vector::sum(counting.data(), n), static_cast<double>(n) * static_cast<double>(n + 1) / 2) << n;
    }
    const std::vector<float> fine(8192 * 3, 1.0f + 0x1.0p-20f);
    EXPECT_EQ(vector::sum(fine.data(), fine.size()), 8192.0 * 3 * (1.0 + 0x1.0p-20));
}

TEST(VectorOps, RmsqvIsTheRootOfTheMeanSquare) {
    const std::vector<float> a{3, -4};
    EXPECT_FLOAT_EQ(vector::rmsqv(a.data(), a.size()), std::sqrt(12.5f));
    std::vector<float> sine(16000);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = 0.5f * std::sin(2 * 3.14159265358979 * 440 * i / 16000.0);
    EXPECT_NEAR(vector::rmsqv(sine.data(), sine.size()), 0.5 / std::sqrt(2.0), 1e-4);
    EXPECT_EQ(vector::rmsqv(nullptr, 0), 0.0f);
}

}  // namespace
}  // namespace teglo
