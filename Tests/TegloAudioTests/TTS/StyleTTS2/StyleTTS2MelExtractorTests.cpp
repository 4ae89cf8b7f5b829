#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TegloAudio/TTS/StyleTTS2/Pipeline/Preprocess/StyleTTS2MelExtractor.hpp"

namespace teglo {
namespace {

TEST(StyleTTS2MelExtractor, FramesFollowTheHop) {
    const auto extractor = StyleTTS2MelExtractor::engineDefault();
    struct Case { size_t samples; int64_t frames; };
    for (const auto& c : {Case{24000, 81}, Case{299, 1}, Case{300, 2}, Case{1, 1}, Case{0, 1}}) {
        const auto result = extractor.compute(std::vector<float>(c.samples, 0.1f));
        EXPECT_EQ(result.frames, c.frames) << c.samples;
        EXPECT_EQ(result.mel.size(), static_cast<size_t>(80 * c.frames)) << c.samples;
    }
    const auto silent = extractor.compute({});
    for (float value : silent.mel) EXPECT_NEAR(value, (std::log(1e-5f) + 4.0f) / 4.0f, 1e-5f);
    EXPECT_NEAR(silent.mel[0], -1.8782f, 1e-4f);
}

TEST(StyleTTS2MelExtractor, PaddingWindowAndFilters) {
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad({1, 2, 3, 4}, 2), (std::vector<float>{3, 2, 1, 2, 3, 4, 3, 2}));
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad({5}, 3), (std::vector<float>(7, 5.0f)));
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad({}, 2), (std::vector<float>(4, 0.0f)));
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad({1, 2}, 0), (std::vector<float>{1, 2}));

    const auto window = StyleTTS2MelExtractor::hannWindowPadded(2048, 1200);
    ASSERT_EQ(window.size(), 2048u);
    EXPECT_EQ(window[423], 0.0f);
    EXPECT_EQ(window[424], 0.0f);
    EXPECT_NEAR(window[424 + 600], 1.0f, 1e-6f);
    EXPECT_GT(window[1623], 0.0f);
    EXPECT_EQ(window[1624], 0.0f);

    const auto bank = StyleTTS2MelExtractor::htkMelFilterbank(16000, 80, 2048);
    ASSERT_EQ(bank.size(), 80u * 1025u);
    EXPECT_EQ(bank[0], 0.0f);
    for (int band : {0, 40, 79}) {
        float peak = 0;
        for (int j = 0; j < 1025; ++j) peak = std::max(peak, bank[band * 1025 + j]);
        EXPECT_GT(peak, 0.5f) << band;
        EXPECT_LE(peak, 1.0f) << band;
    }
    EXPECT_THROW(StyleTTS2MelExtractor(1000, 1200, 300, 80, 16000, -4, 4, 1e-5f), std::invalid_argument);
    EXPECT_THROW(StyleTTS2MelExtractor(2048, 1200, 0, 80, 16000, -4, 4, 1e-5f), std::invalid_argument);
    EXPECT_THROW(StyleTTS2MelExtractor(2047, 1200, 300, 80, 16000, -4, 4, 1e-5f), std::invalid_argument);
}

TEST(StyleTTS2MelExtractor, BandsAgreeWithADirectTransform) {
    // A 1 kHz tone at 24 kHz lands, on the bank's assumed 16 kHz scale, at 2/3 of 1 kHz.
    std::vector<float> tone(4800);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 24000.0));
    const auto extractor = StyleTTS2MelExtractor::engineDefault();
    const auto result = extractor.compute(tone);
    const int64_t frame = 8;

    const auto padded = StyleTTS2MelExtractor::reflectPad(tone, 1024);
    const auto window = StyleTTS2MelExtractor::hannWindowPadded(2048, 1200);
    const auto bank = StyleTTS2MelExtractor::htkMelFilterbank(16000, 80, 2048);
    std::vector<double> power(1025);
    for (int k = 0; k < 1025; ++k) {
        double re = 0, im = 0;
        for (int n = 0; n < 2048; ++n) {
            const double x = static_cast<double>(padded[frame * 300 + n]) * window[n];
            re += x * std::cos(2.0 * std::numbers::pi * k * n / 2048.0);
            im -= x * std::sin(2.0 * std::numbers::pi * k * n / 2048.0);
        }
        power[k] = re * re + im * im;
    }
    int loudest = 0;
    for (int band = 0; band < 80; ++band) {
        double energy = 0;
        for (int k = 0; k < 1025; ++k) energy += bank[band * 1025 + k] * power[k];
        const double expected = (std::log(1e-5 + energy) + 4.0) / 4.0;
        EXPECT_NEAR(result.mel[band * result.frames + frame], expected, 1e-3) << band;
        if (result.mel[band * result.frames + frame] > result.mel[loudest * result.frames + frame]) loudest = band;
    }
    // The loudest band is the one whose peak lies nearest 666.7 Hz of the assumed scale.
    int peakBin = 0;
    for (int k = 0; k < 1025; ++k)
        if (bank[loudest * 1025 + k] > bank[loudest * 1025 + peakBin]) peakBin = k;
    EXPECT_NEAR(peakBin * 16000.0 / 2048.0, 666.7, 60.0);
}

}  // namespace
}  // namespace teglo
