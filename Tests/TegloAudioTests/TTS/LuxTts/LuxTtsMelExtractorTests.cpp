#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TegloAudio/TTS/LuxTts/LuxTtsMelExtractor.hpp"

namespace teglo {
namespace luxtts_mel_tests {

TEST(LuxTtsMelExtractor, FrameCountsFollowTheSampleCount) {
    LuxTtsMelExtractor extractor;
    struct Case { std::size_t samples; std::size_t frames; };
    const Case cases[] = {{0, 0}, {127, 0}, {128, 1}, {300, 1}, {383, 1}, {384, 2}, {24000, 94}};
    for (const auto& c : cases) {
        const auto frames = extractor.extract(std::vector<float>(c.samples, 0.01f));
        EXPECT_EQ(frames.size(), c.frames) << c.samples;
        if (c.samples >= 128) {
            EXPECT_EQ(LuxTtsMelExtractor::frameCount(static_cast<int64_t>(c.samples)), static_cast<int64_t>(c.frames));
        }
        for (const auto& frame : frames) EXPECT_EQ(frame.size(), 100u);
    }
    EXPECT_EQ(LuxTtsMelExtractor::frameCount(24000), 94);
}

TEST(LuxTtsMelExtractor, SilenceSitsOnTheFloor) {
    LuxTtsMelExtractor extractor;
    const auto frames = extractor.extract(std::vector<float>(2400, 0.0f));
    ASSERT_EQ(frames.size(), 9u);
    for (const auto& frame : frames)
        for (float value : frame) EXPECT_FLOAT_EQ(value, std::log(1e-7f));
    EXPECT_NEAR(std::log(1e-7f), -16.118095f, 1e-5f);
}

TEST(LuxTtsMelExtractor, WindowIsPeriodicWithTheShortenedTwoPi) {
    const auto window = LuxTtsMelExtractor::periodicHannWindow(1024);
    ASSERT_EQ(window.size(), 1024u);
    EXPECT_EQ(window[0], 0.0f);
    EXPECT_FLOAT_EQ(window[512], 1.0f);
    EXPECT_FLOAT_EQ(window[256], 0.5f);
    EXPECT_EQ(window[1], 0.5f * (1.0f - std::cos(1.0f * 6.283185f / 1024.0f)));
    EXPECT_GT(window[1023], 0.0f);
}

TEST(LuxTtsMelExtractor, FilterbankTrianglesRiseToTheirCentres) {
    const auto bank = LuxTtsMelExtractor::htkMelFilterbank(1024, 100, 24000);
    ASSERT_EQ(bank.size(), 100u * 513u);
    for (int b = 0; b < 100; ++b) {
        const float* row = bank.data() + b * 513;
        float peak = 0;
        for (int k = 0; k < 513; ++k) {
            EXPECT_GE(row[k], 0.0f);
            peak = std::max(peak, row[k]);
        }
        EXPECT_GT(peak, 0.4f) << b;
        EXPECT_LE(peak, 1.0f) << b;
    }
    EXPECT_EQ(bank[0], 0.0f);                 // band 0 starts at 0 Hz
    EXPECT_NEAR(bank[99 * 513 + 512], 0.0f, 1e-6f);  // the last band ends at 12 kHz
}

// The log-mel of frame `t`, worked out directly from the padding rule with a plain DFT in double
// precision.
std::vector<double> referenceFrame(const std::vector<float>& audio, int t) {
    const auto n = static_cast<long>(audio.size());
    auto padded = [&](long p) {
        if (p < 512) return audio[static_cast<std::size_t>(std::min(n - 1, 512 - p))];
        if (p < n + 512) return audio[static_cast<std::size_t>(p - 512)];
        return audio[static_cast<std::size_t>(std::max(0L, n - 2 - (p - n - 512)))];
    };
    const auto window = LuxTtsMelExtractor::periodicHannWindow(1024);
    const auto bank = LuxTtsMelExtractor::htkMelFilterbank(1024, 100, 24000);
    std::vector<double> magnitude(513);
    for (int k = 0; k < 513; ++k) {
        double re = 0, im = 0;
        for (int i = 0; i < 1024; ++i) {
            const double x = padded(256L * t + i) * window[static_cast<std::size_t>(i)];
            re += x * std::cos(2 * std::numbers::pi * k * i / 1024.0);
            im -= x * std::sin(2 * std::numbers::pi * k * i / 1024.0);
        }
        magnitude[static_cast<std::size_t>(k)] = std::hypot(re, im);
    }
    std::vector<double> frame(100);
    for (int b = 0; b < 100; ++b) {
        double sum = 0;
        for (int k = 0; k < 513; ++k) sum += bank[static_cast<std::size_t>(b * 513 + k)] * magnitude[static_cast<std::size_t>(k)];
        frame[static_cast<std::size_t>(b)] = std::log(std::max(sum, 1e-7));
    }
    return frame;
}

TEST(LuxTtsMelExtractor, ShortPromptsClampAndLongerOnesReflect) {
    // A ramp with a tone makes every padded position distinguishable: clamping (300 samples) and
    // reflection without repeating the end samples (2000 samples) give different spectra.
    struct Case { std::size_t samples; int frame; };
    const Case cases[] = {{300, 0}, {2000, 0}, {2000, 7}};
    LuxTtsMelExtractor extractor;
    for (const auto& c : cases) {
        std::vector<float> audio(c.samples);
        for (std::size_t i = 0; i < audio.size(); ++i)
            audio[i] = 0.3f * std::sin(0.07f * static_cast<float>(i)) + 0.0004f * static_cast<float>(i);
        const auto frames = extractor.extract(audio);
        const auto expected = referenceFrame(audio, c.frame);
        for (int b = 0; b < 100; ++b)
            EXPECT_NEAR(frames[static_cast<std::size_t>(c.frame)][static_cast<std::size_t>(b)], expected[static_cast<std::size_t>(b)], 2e-3)
                << c.samples << " frame " << c.frame << " band " << b;
    }
}

TEST(LuxTtsMelExtractor, AToneLightsTheBandsAroundItsFrequency) {
    std::vector<float> audio(4800);
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 1000.0f * static_cast<float>(i) / 24000.0f);
    LuxTtsMelExtractor extractor;
    const auto frame = extractor.extract(audio)[8];
    const auto loudest = std::max_element(frame.begin(), frame.end()) - frame.begin();
    // 1 kHz is 1000 mel; the band centres sit every mel(12 kHz) / 101 ≈ 24.98 mel, band b at (b + 1).
    EXPECT_NEAR(static_cast<double>(loudest), 1000.0 / (2595.0 * std::log10(1.0 + 12000.0 / 700.0) / 101.0) - 1.0, 1.0);
}

}  // namespace luxtts_mel_tests
}  // namespace teglo
