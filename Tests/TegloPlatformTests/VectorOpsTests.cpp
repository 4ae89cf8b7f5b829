#include <gtest/gtest.h>

#include <cmath>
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
