#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace teglo {
namespace {

using Mel = AudioMelSpectrogram;

std::vector<float> signal(size_t n) {
    std::vector<float> s(n);
    uint32_t state = 12345;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = float(state >> 8) / float(1 << 24) - 0.5f;
        s[i] = 0.4f * float(std::sin(2 * M_PI * 440 * double(i) / 16000)) +
               0.2f * float(std::sin(2 * M_PI * 3150 * double(i) / 16000)) + 0.2f * noise;
    }
    return s;
}

TEST(AudioMelSpectrogram, DefaultsAndConstants) {
    Mel mel;
    EXPECT_EQ(mel.nFFT(), 512);
    EXPECT_EQ(mel.hopLength(), 160);
    EXPECT_EQ(mel.winLength(), 400);
    EXPECT_EQ(mel.preemph(), 0.97f);
    const auto& w = mel.getHannWindow();
    ASSERT_EQ(w.size(), 400u);
    EXPECT_EQ(w.front(), 0.0f);
    EXPECT_NEAR(w.back(), 0.0f, 1e-6);
    EXPECT_NEAR(w[200], 1.0f, 1e-4);  // symmetric: the peak sits between 199 and 200
    EXPECT_EQ(mel.getFilterbank().size(), 128u);
    for (const auto& row : mel.getFilterbank()) EXPECT_EQ(row.size(), 257u);
    EXPECT_EQ(Mel::hannWindow(0, false).size(), 0u);
    // The window and the scale are computed (a cosine, a quotient), so they are compared within
    // two single-precision steps of the value, not to the bit: an optimised build may round them
    // a step apart.
    const auto steps = [](float value) { return 2.0f * std::numeric_limits<float>::epsilon() * std::max(1.0f, std::abs(value)); };
    EXPECT_THAT(Mel::hannWindow(4, true), ::testing::Pointwise(::testing::FloatNear(steps(1.0f)), std::vector<float>{0.0f, 0.5f, 1.0f, 0.5f}));

    // The scale's two pieces meet at 1 kHz, mel 15.
    EXPECT_NEAR(Mel::hzToMel(500.0f), 500.0f / 66.666664f, steps(7.5f));
    EXPECT_NEAR(Mel::hzToMel(1000.0f), 15.0f, steps(15.0f));
    EXPECT_NEAR(Mel::melToHz(3.0f), 200.0f, steps(200.0f));
    EXPECT_NEAR(Mel::melToHz(Mel::hzToMel(4000.0f)), 4000.0f, 0.01f);
}

TEST(AudioMelSpectrogram, FrameCounts) {
    struct Case {
        size_t samples;
        int padTo;
        int computeFrames, flatLength, flatFrames, prePaddedLength;
    };
    const Case cases[] = {
        {16000, 1, 98, 101, 101, 97},
        {16000, 16, 98, 101, 112, 97},
        {0, 1, 0, 0, 1, 0},
        {240, 1, 0, 3, 3, 0},
        {241, 1, 1, 3, 3, 0},
        {352, 1, 1, 3, 3, 0},
        {353, 1, 1, 3, 3, 1},
        {559, 1, 1, 5, 5, 1},
        {560, 1, 2, 5, 5, 1},
        {671, 1, 2, 5, 5, 1},
        {672, 1, 2, 5, 5, 2},
    };
    for (const auto& c : cases) {
        Mel mel(16000, 128, 512, 160, 400, Mel::defaultPreemph, c.padTo);
        const auto audio = signal(c.samples);
        EXPECT_EQ(mel.compute(audio).melLength, c.computeFrames) << c.samples;
        auto flat = mel.computeFlat(audio);
        EXPECT_EQ(flat.melLength, c.flatLength) << c.samples;
        EXPECT_EQ(flat.numFrames, c.flatFrames) << c.samples;
        EXPECT_EQ(flat.mel.size(), 128u * size_t(c.flatFrames)) << c.samples;
        auto pre = mel.computeFlatTransposed(audio, 0, Mel::PaddingMode::prePadded);
        EXPECT_EQ(pre.melLength, c.prePaddedLength) << c.samples;
        if (c.prePaddedLength == 0) {
            EXPECT_EQ(pre.mel, std::vector<float>(128, 0.0f)) << c.samples;
        }
    }
}

TEST(AudioMelSpectrogram, PaddedFramesStayZero) {
    Mel mel(16000, 128, 512, 160, 400, Mel::defaultPreemph, 16);
    auto flat = mel.computeFlat(signal(16000));
    for (int m = 0; m < 128; ++m)
        for (int t = 101; t < 112; ++t) ASSERT_EQ(flat.mel[size_t(m * 112 + t)], 0.0f);
    EXPECT_NE(flat.mel[100], 0.0f);
}

TEST(AudioMelSpectrogram, ExpectedFramesPastTheSignalHoldTheFloor) {
    Mel mel;
    auto out = mel.computeFlatTransposed(signal(1600), 0, Mel::PaddingMode::center, 20);
    EXPECT_EQ(out.melLength, 20);
    EXPECT_EQ(out.numFrames, 20);
    for (int m = 0; m < 128; ++m) EXPECT_NEAR(out.mel[size_t(19 * 128 + m)], -16.635532f, 1e-5);
}

TEST(AudioMelSpectrogram, FlatLayoutsAgreeWithoutPreEmphasis) {
    Mel mel(16000, 80, 512, 160, 400, 0.0f);
    const auto audio = signal(4000);
    auto flat = mel.computeFlat(audio);
    auto transposed = mel.computeFlatTransposed(audio);
    ASSERT_EQ(flat.melLength, transposed.melLength);
    for (int t = 0; t < flat.melLength; ++t)
        for (int m = 0; m < 80; ++m)
            ASSERT_EQ(flat.mel[size_t(m * flat.numFrames + t)], transposed.mel[size_t(t * 80 + m)]);

    Mel emphasised;
    auto a = emphasised.computeFlat(audio, 0.0f), b = emphasised.computeFlat(audio, 0.8f);
    EXPECT_NE(a.mel, b.mel);
}

TEST(AudioMelSpectrogram, FloorModes) {
    // Silence has zero energy: ln(floor) either way.
    for (auto mode : {Mel::LogFloorMode::additive, Mel::LogFloorMode::clamped}) {
        Mel mel(16000, 128, 512, 160, 400, 0.0f, 1, 1e-10f, mode, true);
        auto out = mel.computeFlat(std::vector<float>(1600, 0.0f));
        for (float v : out.mel) ASSERT_EQ(v, std::log(1e-10f));
    }
    // A transform length without a set-up gives all-zero spectra.
    EXPECT_FALSE(DFTSetup::supportsLength(400));
    Mel unsupported(16000, 64, 400, 160, 400);
    auto out = unsupported.computeFlat(signal(3200));
    for (float v : out.mel) ASSERT_EQ(v, std::log(5.9604645e-8f));
    const auto batch = unsupported.compute(signal(3200));
    for (const auto& row : batch.mel[0])
        for (float v : row) ASSERT_EQ(v, std::log(5.9604645e-8f));
}

TEST(AudioMelSpectrogram, SupportedTransformLengths) {
    for (size_t n : {8, 16, 24, 40, 120, 240, 320, 480, 512, 960, 1024}) EXPECT_TRUE(DFTSetup::supportsLength(n)) << n;
    for (size_t n : {0, 1, 2, 4, 6, 12, 20, 60, 100, 400, 448, 500, 513}) EXPECT_FALSE(DFTSetup::supportsLength(n)) << n;
}

// The features from their definitions, in double precision with a naive DFT.
TEST(AudioMelSpectrogram, MatchesANaiveDoublePrecisionComputation) {
    const int sr = 16000, nFFT = 512, hop = 160, win = 400, nMels = 128;
    const float floor = 5.9604645e-8f, preemph = 0.97f;
    Mel mel;

    // Window and filterbank from the definitions, in single precision: exactly equal.
    std::vector<float> window(win);
    for (int n = 0; n < win; ++n) window[size_t(n)] = 0.5f * (1.0f - std::cos(6.2831855f * float(n) / float(win - 1)));
    EXPECT_EQ(mel.getHannWindow(), window);
    auto toMel = [](float f) { return f < 1000.0f ? f / 66.666664f : 15.000001f + std::log(f / 1000.0f) / 0.068751775f; };
    auto toHz = [](float m) { return m < 15.000001f ? 66.666664f * m : 1000.0f * std::exp((m - 15.000001f) * 0.068751775f); };
    const float lo = toMel(0.0f), hi = toMel(float(sr) * 0.5f);
    std::vector<float> edges(nMels + 2);
    for (int i = 0; i < nMels + 2; ++i) edges[size_t(i)] = toHz(lo + ((hi - lo) * float(i)) / float(nMels + 1));
    std::vector<std::vector<float>> bank(nMels, std::vector<float>(nFFT / 2 + 1, 0.0f));
    for (int i = 0; i < nMels; ++i)
        for (int k = 0; k <= nFFT / 2; ++k) {
            const float f = (float(sr) * float(k)) / float(nFFT), l = edges[size_t(i)], c = edges[size_t(i) + 1],
                        u = edges[size_t(i) + 2], norm = 2.0f / (u - l);
            if (l <= f && f < c) bank[size_t(i)][size_t(k)] = (norm * (f - l)) / (c - l);
            else if (c <= f && f <= u) bank[size_t(i)][size_t(k)] = (norm * (u - f)) / (u - c);
        }
    EXPECT_EQ(mel.getFilterbank(), bank);

    const auto audio = signal(4800);
    const float last = 0.3f;
    auto flat = mel.computeFlat(audio, last);
    const int pad = nFFT / 2, p = int(audio.size()) + 2 * pad, frames = (p - win) / hop + 1;
    ASSERT_EQ(flat.melLength, frames);
    std::vector<double> padded(size_t(p), 0.0);
    padded[size_t(pad)] = double(audio[0]) - double(preemph) * last;
    for (size_t n = 1; n < audio.size(); ++n) padded[size_t(pad) + n] = double(audio[n]) - double(preemph) * audio[n - 1];
    const int offset = (nFFT - win) / 2;
    int compared = 0;
    for (int t = 0; t < frames; ++t) {
        std::vector<double> frame(nFFT, 0.0);
        for (int j = 0; j < win && t * hop + offset + j < p; ++j)
            frame[size_t(offset + j)] = padded[size_t(t * hop + offset + j)] * double(window[size_t(j)]);
        std::vector<double> power(nFFT / 2 + 1);
        for (int k = 0; k <= nFFT / 2; ++k) {
            std::complex<double> x = 0;
            for (int n = 0; n < nFFT; ++n) x += frame[size_t(n)] * std::polar(1.0, -2 * M_PI * k * n / nFFT);
            power[size_t(k)] = std::norm(x);
        }
        for (int m = 0; m < nMels; ++m) {
            double energy = 0;
            for (int k = 0; k <= nFFT / 2; ++k) energy += double(bank[size_t(m)][size_t(k)]) * power[size_t(k)];
            if (energy < 1e-3) continue;  // near the floor single precision has no digits to spare
            ++compared;
            ASSERT_NEAR(flat.mel[size_t(m * flat.numFrames + t)], std::log(energy + double(floor)), 1e-4)
                << "frame " << t << " band " << m;
        }
    }
    EXPECT_GT(compared, frames * nMels / 2);

    // The batch form: no padding, no pre-emphasis, the window at the frame's start.
    auto batch = mel.compute(audio);
    ASSERT_EQ(batch.melLength, (int(audio.size()) - win) / hop + 1);
    const int t = 3;
    std::vector<double> power(nFFT / 2 + 1);
    for (int k = 0; k <= nFFT / 2; ++k) {
        std::complex<double> x = 0;
        for (int n = 0; n < win; ++n)
            x += double(audio[size_t(t * hop + n)]) * double(window[size_t(n)]) * std::polar(1.0, -2 * M_PI * k * n / nFFT);
        power[size_t(k)] = std::norm(x);
    }
    for (int m = 0; m < nMels; ++m) {
        double energy = 0;
        for (int k = 0; k <= nFFT / 2; ++k) energy += double(bank[size_t(m)][size_t(k)]) * power[size_t(k)];
        if (energy >= 1e-3) {
            EXPECT_NEAR(batch.mel[0][size_t(m)][size_t(t)], std::log(energy + double(floor)), 1e-4) << m;
        }
    }
}

TEST(RealDFTSetup, AgreesWithTheComplexTransformOfTheSameSamples) {
    for (size_t n : {8, 24, 40, 120, 480, 512, 960}) {
        auto real = RealDFTSetup::makeForward(n);
        auto full = DFTSetup::makeForward(n);
        ASSERT_TRUE(real && full) << n;
        ASSERT_EQ(real->bins(), n / 2 + 1);
        const auto x = signal(n);
        std::vector<float> zeros(n, 0.0f), re(n), im(n);
        DFTSetup::Scratch scratch;
        full->execute(x.data(), zeros.data(), re.data(), im.data(), scratch);
        std::vector<std::complex<float>> half(real->bins());
        real->execute(x.data(), half.data(), scratch);
        float largest = 0;
        for (size_t k = 0; k < n; ++k) largest = std::max(largest, std::abs(std::complex<float>(re[k], im[k])));
        for (size_t k = 0; k < half.size(); ++k) {
            ASSERT_NEAR(half[k].real(), re[k], 2e-6f * largest) << n << " bin " << k;
            ASSERT_NEAR(half[k].imag(), im[k], 2e-6f * largest) << n << " bin " << k;
        }
    }
    EXPECT_EQ(RealDFTSetup::makeForward(400), nullptr);
}

// The features as they were first computed: the complex transform of the whole frame and every
// weight of the filterbank. The fast path must give the same values to within 1e-5.
TEST(AudioMelSpectrogram, TheFastPathKeepsThePlainComputationsValues) {
    struct Case {
        const char* name;
        int nMels, nFFT, hop, win;
        float preemph;
        Mel::LogFloorMode floorMode;
        bool periodic;
        Mel::PaddingMode padding;
        bool frameMajor;
    };
    const Case cases[] = {
        {"defaults, band-major", 128, 512, 160, 400, Mel::defaultPreemph, Mel::LogFloorMode::additive, false,
         Mel::PaddingMode::center, false},
        {"80 bands, periodic, clamped, frame-major", 80, 512, 160, 400, 0.0f, Mel::LogFloorMode::clamped, true,
         Mel::PaddingMode::center, true},
        {"pre-padded, frame-major", 128, 512, 160, 512, Mel::defaultPreemph, Mel::LogFloorMode::additive, false,
         Mel::PaddingMode::prePadded, true},
        {"1024-point, 64 bands", 64, 1024, 256, 1024, 0.0f, Mel::LogFloorMode::additive, true,
         Mel::PaddingMode::center, false},
    };
    const auto audio = signal(8000);
    const float floor = 5.9604645e-8f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mel mel(16000, c.nMels, c.nFFT, c.hop, c.win, c.preemph, 1, floor, c.floorMode, c.periodic);
        const auto out = c.frameMajor ? mel.computeFlatTransposed(audio, 0.1f, c.padding)
                                      : mel.computeFlat(audio, 0.1f);
        ASSERT_GT(out.melLength, 10);

        const int pad = c.padding == Mel::PaddingMode::center ? c.nFFT / 2 : 0;
        std::vector<float> padded(audio.size() + 2 * size_t(pad), 0.0f);
        for (size_t i = 0; i < audio.size(); ++i)
            padded[size_t(pad) + i] = audio[i] - c.preemph * (i == 0 ? 0.1f : audio[i - 1]);
        const auto& window = mel.getHannWindow();
        const auto& bank = mel.getFilterbank();
        auto transform = DFTSetup::makeForward(size_t(c.nFFT));
        const size_t n = size_t(c.nFFT), bins = n / 2 + 1;
        std::vector<float> frame(n), zeros(n, 0.0f), re(n), im(n);
        DFTSetup::Scratch scratch;
        const int offset = (c.nFFT - c.win) / 2;
        for (int t = 0; t < out.melLength; ++t) {
            std::fill(frame.begin(), frame.end(), 0.0f);
            for (int j = 0; j < c.win; ++j) {
                const size_t at = size_t(t * c.hop + offset + j);
                if (at < padded.size()) frame[size_t(offset + j)] = padded[at] * window[size_t(j)];
            }
            transform->execute(frame.data(), zeros.data(), re.data(), im.data(), scratch);
            std::vector<float> energies(size_t(c.nMels), 0.0f);
            for (int m = 0; m < c.nMels; ++m)
                for (size_t k = 0; k < bins; ++k)
                    energies[size_t(m)] += bank[size_t(m)][k] * (re[k] * re[k] + im[k] * im[k]);
            const float loudest = *std::max_element(energies.begin(), energies.end());
            for (int m = 0; m < c.nMels; ++m) {
                const float energy = energies[size_t(m)];
                const float expected = c.floorMode == Mel::LogFloorMode::additive
                                           ? std::log(energy + floor)
                                           : (energy <= floor ? std::log(floor) : std::log(energy));
                const size_t at = c.frameMajor ? size_t(t) * size_t(c.nMels) + size_t(m)
                                               : size_t(m) * size_t(out.numFrames) + size_t(t);
                if (energy >= 1e-6f * loudest) {
                    ASSERT_NEAR(out.mel[at], expected, 1e-5f * std::max(1.0f, std::abs(expected)))
                        << "frame " << t << " band " << m;
                } else {
                    // A millionth of the frame's loudest band is below what single precision
                    // carries through a transform: both values are its rounding.
                    ASSERT_NEAR(std::exp(out.mel[at]), std::exp(expected), 1e-6f * loudest)
                        << "frame " << t << " band " << m;
                }
            }
        }
    }
}

}  // namespace
}  // namespace teglo
