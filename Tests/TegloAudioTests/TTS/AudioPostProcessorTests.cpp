#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "TegloAudio/TTS/Shared/AudioPostProcessor.hpp"

namespace teglo {
namespace {

namespace APP = AudioPostProcessor;
using Filter = std::function<void(std::span<float>)>;

/// The gain in dB of `filter` on a steady sine at `hz` (24 kHz), from the second half of a
/// second of it, by projection on the tone.
double measuredGainX5(const Filter& filter, double hz) {
    std::vector<float> tone(24000);
    for (std::size_t k = 0; k < tone.size(); ++k) tone[k] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * k / 24000));
    filter(tone);
    double re = 0, im = 0;
    for (std::size_t k = 12000; k < tone.size(); ++k) {
        re += tone[k] * std::sin(2 * M_PI * hz * k / 24000);
        im += tone[k] * std::cos(2 * M_PI * hz * k / 24000);
    }
    return 20 * std::log10(std::hypot(re, im) * 2 / 12000 / 0.5);
}

double analyticGainX5(const std::vector<double>& b, const std::vector<double>& a, double hz) {
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * hz / 24000);
    std::complex<double> num = 0, den = 0, power = 1;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i, power *= z) {
        if (i < b.size()) num += b[i] * power;
        if (i < a.size()) den += a[i] * power;
    }
    return 20 * std::log10(std::abs(num / den));
}

TEST(AudioPostProcessorTest, ShelfCoefficientsAt6kHz) {
    const auto c = APP::shelfCoefficients(6.2831855f * 6000 / 24000, -3);
    EXPECT_NEAR(c.b0, 0.841395f, 2e-6f);
    EXPECT_NEAR(c.b1, 0.0850317f, 2e-6f);
    EXPECT_NEAR(c.b2, 0.145819f, 2e-6f);
    EXPECT_NEAR(c.a1, -0.101060f, 2e-6f);
    EXPECT_NEAR(c.a2, 0.173306f, 2e-6f);
    const auto tts = APP::shelfCoefficients(37699.11f / 24000, -3);
    EXPECT_NEAR(tts.b0, c.b0, 1e-6f);
}

TEST(AudioPostProcessorTest, ResponsesMatchTheAnalyticCurves) {
    const double rc80 = 1 / (2 * M_PI * 80), rc10k = 1 / (2 * M_PI * 10000), dt = 1 / 24000.0;
    const double high = rc80 / (dt + rc80), low = dt / (dt + rc10k);
    const auto c = APP::shelfCoefficients(6.2831855f * 6000 / 24000, -3);
    struct CurveRowX5 {
        const char* what;
        Filter filter;
        std::vector<double> b, a;
    };
    const CurveRowX5 rows[] = {
        {"high-pass 80 Hz", [](std::span<float> s) { APP::removeRumble(s, 24000, 80); }, {high, -high}, {1, -high}},
        {"low-pass 10 kHz", [](std::span<float> s) { APP::smoothHighFrequencies(s, 24000, 10000); }, {low}, {1, -(1 - low)}},
        {"shelf 6 kHz -3 dB", [](std::span<float> s) { APP::deEss(s, 24000, 6000, -3); }, {c.b0, c.b1, c.b2}, {1, c.a1, c.a2}},
    };
    for (const auto& row : rows)
        for (double hz : {30.0, 80.0, 250.0, 1000.0, 3000.0, 6000.0, 8000.0, 10000.0, 11500.0})
            EXPECT_NEAR(measuredGainX5(row.filter, hz), analyticGainX5(row.b, row.a, hz), 0.1) << row.what << " at " << hz;
    // The shelf cuts the highs by its gain and leaves the lows.
    EXPECT_NEAR(measuredGainX5(rows[2].filter, 200), 0, 0.1);
    EXPECT_NEAR(measuredGainX5(rows[2].filter, 11500), -3, 0.2);
}

TEST(AudioPostProcessorTest, EdgesAndFirstSamples) {
    for (std::size_t n : {0u, 1u}) {
        std::vector<float> s(n, 0.7f);
        APP::removeRumble(s, 24000, 80);
        APP::smoothHighFrequencies(s, 24000, 10000);
        APP::deEss(s, 24000, 6000, -3);
        APP::applyTtsPostProcessing(s, 24000, -3, true);
        EXPECT_EQ(s, std::vector<float>(n, 0.7f));
    }
    std::vector<float> two{0.5f, -0.25f};
    APP::deEss(two, 24000, 6000, -3);
    EXPECT_EQ(two, (std::vector<float>{0.5f, -0.25f}));

    const float rc = 1.0f / (6.2831855f * 80), dt = 1.0f / 24000, a = rc / (dt + rc);
    std::vector<float> pair{0.2f, 0.6f};
    APP::removeRumble(pair, 24000, 80);
    EXPECT_EQ(pair[0], 0.2f);
    EXPECT_FLOAT_EQ(pair[1], a * (0.6f - 0.2f));
    std::vector<float> constant(50, 0.3f);
    APP::removeRumble(constant, 24000, 80);
    EXPECT_EQ(constant[0], 0.3f);
    for (std::size_t i = 1; i < constant.size(); ++i) EXPECT_EQ(constant[i], 0.0f);
    std::vector<float> flat(50, 0.3f);
    APP::smoothHighFrequencies(flat, 24000, 10000);
    for (float v : flat) EXPECT_FLOAT_EQ(v, 0.3f);

    // Without de-essing or smoothing only the rumble is removed.
    std::vector<float> tone(600), expected;
    for (std::size_t k = 0; k < tone.size(); ++k) tone[k] = static_cast<float>(std::sin(0.3 * k) + 0.5);
    expected = tone;
    APP::removeRumble(expected, 24000, 80);
    APP::applyTtsPostProcessing(tone, 24000, 0, false);
    EXPECT_EQ(tone, expected);
}

}  // namespace
}  // namespace teglo
