#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsSolver.hpp"

namespace teglo {
namespace luxtts_solver_tests {

TEST(LuxTtsSolver, LengthEstimates) {
    struct Case { int64_t frames, promptTokens, textTokens; double speed; int64_t length; };
    const Case cases[] = {
        {94, 20, 30, 1.0, 94 + 141},   // one second of prompt
        {94, 20, 30, 2.0, 94 + 71},
        {94, 20, 30, 0.25, 94 + 564},
        {10, 5, 5, 1.0, 20},           // an exact quotient is not rounded up
        {10, 3, 1, 1.0, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LuxTtsSolver::featuresLength(c.frames, c.promptTokens, c.textTokens, c.speed), c.length) << c.speed;
}

TEST(LuxTtsSolver, ShiftedTimeGrids) {
    struct Case { int64_t steps; double shift; std::vector<double> times; };
    const Case cases[] = {
        {4, 0.5, {0, 1.0 / 7, 1.0 / 3, 0.6, 1}},
        {4, 1.0, {0, 0.25, 0.5, 0.75, 1}},
        {1, 0.5, {0, 1}},
    };
    for (const auto& c : cases) {
        const auto times = LuxTtsSolver::timeSteps(c.steps, c.shift);
        ASSERT_EQ(times.size(), c.times.size());
        for (std::size_t j = 0; j < times.size(); ++j) EXPECT_NEAR(times[j], c.times[j], 1e-15) << c.shift << " " << j;
    }
}

TEST(LuxTtsSolver, FramesGoToTokensAndTheRestToThePadSlot) {
    EXPECT_EQ(LuxTtsSolver::tokensIndex(3, 10), (std::vector<int64_t>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(LuxTtsSolver::tokensIndex(2, 4), (std::vector<int64_t>{0, 0, 1, 1}));
    EXPECT_EQ(LuxTtsSolver::tokensIndex(4, 5), (std::vector<int64_t>{0, 1, 2, 3, 4}));
    try {
        LuxTtsSolver::tokensIndex(5, 4);
        FAIL() << "four frames cannot hold five tokens";
    } catch (const LuxTtsError& error) {
        const auto* degenerate = error.as<LuxTtsError::DegenerateDuration>();
        ASSERT_NE(degenerate, nullptr);
        EXPECT_EQ(degenerate->featuresLength, 4);
        EXPECT_EQ(degenerate->tokensCount, 5);
    }
}

TEST(LuxTtsSolver, AnchoredEulerSteps) {
    EXPECT_EQ(LuxTtsSolver::anchorEulerUpdate({0}, {1}, 0, 0.5, false), (std::vector<double>{0.5}));
    EXPECT_EQ(LuxTtsSolver::anchorEulerUpdate({0}, {1}, 0, 0.5, true), (std::vector<double>{1}));
    // From t = 0.5 at x = 2 with v = 2: x0 = 1, x1 = 3; at t = 0.75 the blend is 2.5.
    EXPECT_EQ(LuxTtsSolver::anchorEulerUpdate({2, 0}, {2, -4}, 0.5, 0.75, false), (std::vector<double>{2.5, -1}));
}

// The published SplitMix64 outputs of the state 1234567, turned into the value of one draw.
double boxMuller(uint64_t first, uint64_t second) {
    const double u1 = static_cast<double>(first >> 11) * 0x1.0p-53;
    const double u2 = static_cast<double>(second >> 11) * 0x1.0p-53;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

TEST(LuxTtsSolver, NoiseIsSeededSplitMixBoxMuller) {
    const auto noise = LuxTtsSolver::gaussianNoise(2, 1234567);
    ASSERT_EQ(noise.size(), 2u);
    EXPECT_EQ(noise[0], static_cast<float>(boxMuller(6457827717110365317ull, 3203168211198807973ull)));
    EXPECT_EQ(noise[1], static_cast<float>(boxMuller(9817491932198370423ull, 4593380528125082431ull)));

    EXPECT_EQ(LuxTtsSolver::gaussianNoise(64, 0), LuxTtsSolver::gaussianNoise(64, 0xDEADBEEFCAFEBABEull));
    EXPECT_NE(LuxTtsSolver::gaussianNoise(64, 1), LuxTtsSolver::gaussianNoise(64, 2));
    EXPECT_EQ(LuxTtsSolver::gaussianNoise(64, 42), LuxTtsSolver::gaussianNoise(64, 42));

    const auto many = LuxTtsSolver::gaussianNoise(20000, 7);
    double sum = 0, squares = 0;
    for (float v : many) sum += v, squares += static_cast<double>(v) * v;
    EXPECT_NEAR(sum / 20000, 0.0, 0.03);
    EXPECT_NEAR(squares / 20000, 1.0, 0.05);
}

}  // namespace luxtts_solver_tests
}  // namespace teglo
