#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "../Support/TemporaryFolder.hpp"
#include "DaxelCore/Support/CodingError.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Error.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3NativeSource.hpp"

namespace teglo {
namespace {

using Source = ZivuvoDuzV3NativeSource;

// The 20-tap DFT of bins 0 to 10, and a fundamental with weaker overtones.
Source::Parameters dftParametersX5() {
    Source::Parameters p;
    p.linearWeights = {0.9f, 0.4f, 0.2f, 0.1f, 0.05f, 0.02f, 0.01f, 0.005f, 0.002f};
    p.linearBias = 0.01f;
    for (int k = 0; k < 11; ++k)
        for (int j = 0; j < 20; ++j) {
            p.realBasis.push_back(static_cast<float>(std::cos(2 * M_PI * k * j / 20)));
            p.imagBasis.push_back(static_cast<float>(-std::sin(2 * M_PI * k * j / 20)));
        }
    return p;
}

std::string messageOfX5(const std::function<void()>& body) {
    try {
        body();
    } catch (const ZivuvoDuzV3Error& error) {
        return error.errorDescription();
    }
    return "";
}

double dftMagnitudeX5(const std::vector<float>& x, double hz) {
    double re = 0, im = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        re += x[k] * std::cos(2 * M_PI * hz * static_cast<double>(k) / 24000);
        im -= x[k] * std::sin(2 * M_PI * hz * static_cast<double>(k) / 24000);
    }
    return std::hypot(re, im);
}

TEST(ZivuvoDuzV3NativeSourceTest, WaveformPeaksAtTheF0) {
    const Source source(dftParametersX5());
    const auto wave = source.waveform(std::vector<float>(80, 200.0f));  // one second
    ASSERT_EQ(wave.size(), 24000u);
    double best = 0, bestHz = 0;
    for (double hz = 50; hz <= 1000; hz += 1) {
        const double m = dftMagnitudeX5(wave, hz);
        if (m > best) best = m, bestHz = hz;
    }
    EXPECT_EQ(bestHz, 200);
}

TEST(ZivuvoDuzV3NativeSourceTest, GlideHasNoPhaseJumpAtFrameSeams) {
    const Source source(dftParametersX5());
    std::vector<float> f0(40);
    for (std::size_t j = 0; j < f0.size(); ++j) f0[j] = 100.0f + 200.0f * static_cast<float>(j) / 39.0f;
    const auto wave = source.waveform(f0);
    // A jump of phase shows as a step between two samples far larger than the curve's slope.
    double steepest = 0;
    for (std::size_t k = 1; k < wave.size(); ++k)
        if (k % 300 != 0) steepest = std::max(steepest, static_cast<double>(std::abs(wave[k] - wave[k - 1])));
    for (std::size_t seam = 300; seam < wave.size(); seam += 300)
        EXPECT_LE(std::abs(wave[seam] - wave[seam - 1]), steepest * 1.01) << "seam at " << seam;
}

TEST(ZivuvoDuzV3NativeSourceTest, ConstantCases) {
    const auto p = dftParametersX5();
    const Source source(p);
    const float weights = std::accumulate(p.linearWeights.begin(), p.linearWeights.end(), 0.0f);
    // All unvoiced (10 Hz counts as unvoiced): the constant terms alone.
    for (float hz : {0.0f, 10.0f}) {
        const auto wave = source.waveform(std::vector<float>(7, hz));
        ASSERT_EQ(wave.size(), 2100u);
        for (float v : wave) EXPECT_NEAR(v, std::tanh(p.linearBias + 0.00033333335f * weights), 1e-6f);
    }
    // One frame: every sample takes frame 0's phase, so every harmonic's sine is constant.
    const auto single = source.waveform(std::vector<float>{220.0f});
    ASSERT_EQ(single.size(), 300u);
    for (float v : single) EXPECT_EQ(v, single[0]);
    // Just above 10 Hz the sine is there.
    const auto voiced = source.waveform(std::vector<float>(7, 10.001f));
    EXPECT_NE(*std::max_element(voiced.begin(), voiced.end()), *std::min_element(voiced.begin(), voiced.end()));
    EXPECT_EQ(source.waveform(std::vector<float>(4000, 150.0f)).size(), 1200000u);
}

TEST(ZivuvoDuzV3NativeSourceTest, SpectrumMatchesADirectTransform) {
    const Source source(dftParametersX5());
    std::vector<float> wave(600);
    for (std::size_t k = 0; k < wave.size(); ++k) wave[k] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 1800 * k / 24000.0 + 0.4));
    // Eleven magnitude rows, then eleven phase rows, each of e frames.
    const auto magnitudesAndPhases = source.spectrum(wave);
    const int64_t e = Source::spectrumFrames(600);
    ASSERT_EQ(e, 121);
    ASSERT_EQ(magnitudesAndPhases.size(), static_cast<std::size_t>(22 * e));
    const auto padded = [&](int64_t i) { return wave[static_cast<std::size_t>(std::clamp<int64_t>(i - 10, 0, 599))]; };
    for (int64_t t = 0; t < e; t += 7)
        for (int k = 0; k <= 10; ++k) {
            double re = 0, im = 0;
            for (int j = 0; j < 20; ++j) {
                re += padded(j + 5 * t) * std::cos(2 * M_PI * k * j / 20);
                im -= padded(j + 5 * t) * std::sin(2 * M_PI * k * j / 20);
            }
            if (k == 0 || k == 10) im = 0;
            EXPECT_NEAR(magnitudesAndPhases[static_cast<std::size_t>(k * e + t)], std::hypot(re, im), 1e-4) << k << " " << t;
            if (std::hypot(re, im) > 1e-3) {
                EXPECT_NEAR(std::cos(magnitudesAndPhases[static_cast<std::size_t>((11 + k) * e + t)]), std::cos(std::atan2(im, re)), 1e-3);
            }
        }
    // Bins 0 and 10 carry no imaginary part: phase 0 or pi by the sign of re.
    const std::vector<float> negative(10, -0.5f);
    const auto negativeSpec = source.spectrum(negative);
    const int64_t e2 = Source::spectrumFrames(10);
    EXPECT_FLOAT_EQ(negativeSpec[static_cast<std::size_t>(11 * e2)], static_cast<float>(M_PI));
    EXPECT_FLOAT_EQ(negativeSpec[0], 10.0f);
    EXPECT_EQ(source.spectrum(std::vector<float>(10, 0.5f))[static_cast<std::size_t>(11 * e2)], 0.0f);
    EXPECT_EQ(source.spectrum(std::vector<float>{1.0f}).size(), 22u);
    EXPECT_EQ(source.spectrum(std::vector<float>(5, 1.0f)).size(), 44u);
}

TEST(ZivuvoDuzV3NativeSourceTest, RefusedInputs) {
    const Source source(dftParametersX5());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& f0 : {std::vector<float>{}, std::vector<float>(4001, 100.0f), std::vector<float>{100.0f, nan},
                           std::vector<float>{inf}})
        EXPECT_EQ(messageOfX5([&] { source.waveform(f0); }), "Expected 1...4000 finite F0 frames") << f0.size();
    for (const auto& wave : {std::vector<float>{}, std::vector<float>{0.1f, nan}, std::vector<float>{-inf}})
        EXPECT_EQ(messageOfX5([&] { source.spectrum(wave); }), "Expected finite nonempty waveform");
}

TEST(ZivuvoDuzV3NativeSourceTest, ParametersFile) {
    testing::TemporaryFolder folder("native-source");
    const auto list = [](size_t count, const char* value) {
        std::string out = "[";
        for (size_t i = 0; i < count; ++i) out += (i ? "," : "") + std::string(value);
        return out + "]";
    };
    const auto file = [&](size_t weights, size_t real, const char* bias) {
        return "{\"linear_weights\":" + list(weights, "0.5") + ",\"linear_bias\":" + bias + ",\"real_basis\":" +
               list(real, "1") + ",\"imag_basis\":" + list(220, "0") + ",\"note\":\"ignored\"}";
    };
    const Source loaded(folder.write("good.json", file(9, 220, "0.25")));
    EXPECT_EQ(loaded.parameters().linearBias, 0.25f);
    EXPECT_EQ(loaded.parameters().linearWeights.size(), 9u);
    for (const auto& bad : {file(8, 220, "0"), file(9, 221, "0")})
        EXPECT_EQ(messageOfX5([&] { Source s(folder.write("bad.json", bad)); }), "Invalid native source parameters");
    Source::Parameters notFinite = dftParametersX5();
    notFinite.linearBias = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(messageOfX5([&] { Source s(notFinite); }), "Invalid native source parameters");
    const std::string missing = "{\"linear_weights\":" + list(9, "0.5") + ",\"real_basis\":" + list(220, "1") +
                                ",\"imag_basis\":" + list(220, "0") + "}";
    EXPECT_THROW(Source(folder.write("missing.json", missing)), daxel::CodingError);
    EXPECT_ANY_THROW(Source(folder.path / "absent.json"));
}

}  // namespace
}  // namespace teglo
