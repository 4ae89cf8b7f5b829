#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Cohere/CohereAsrConfig.hpp"
#include "TegloAudio/ASR/Cohere/CohereMelFrontEnd.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"

namespace teglo {
namespace {

using Language = CohereAsrConfig::Language;

CohereMelFrontEnd::Config modelConfig() { return {16000, 400, 160, 128, 0.0f, 8000.0f, 0.97f, 2.0f, 5.960464477539063e-08f, 1e-5f}; }

// The same front end in double precision with a plain DFT, written from its definition.
std::vector<std::vector<double>> referenceLogMel(const std::vector<float>& x, const CohereMelFrontEnd::Config& c) {
    const int nFFT = 512;
    const int bins = nFFT / 2 + 1;
    const auto n = static_cast<int64_t>(x.size());
    std::vector<double> padded(static_cast<size_t>(n + nFFT), 0.0);
    for (int64_t i = 0; i < n; ++i) padded[static_cast<size_t>(i + nFFT / 2)] = i == 0 ? x[0] : x[i] - double(c.preemph) * x[i - 1];
    std::vector<double> window(nFFT, 0.0);
    for (int k = 0; k < c.winLength; ++k)
        window[static_cast<size_t>((nFFT - c.winLength) / 2 + k)] = 0.5 * (1 - std::cos(2 * std::numbers::pi * k / double(c.winLength - 1)));
    const auto mel = [](double f) { return f >= 1000 ? 15 + std::log(f / 1000) / (std::log(6.4) / 27) : f * 3 / 200; };
    const auto hz = [](double m) { return m >= 15 ? 1000 * std::exp((m - 15) * std::log(6.4) / 27) : m * 200 / 3; };
    std::vector<double> edges(static_cast<size_t>(c.nMels + 2));
    for (size_t j = 0; j < edges.size(); ++j) edges[j] = hz(mel(c.fMin) + double(j) * (mel(c.fMax) - mel(c.fMin)) / double(c.nMels + 1));
    const int64_t frames = n / c.hopLength + 1;
    std::vector<std::vector<double>> out(static_cast<size_t>(c.nMels), std::vector<double>(static_cast<size_t>(frames), 0.0));
    std::vector<double> power(bins);
    for (int64_t t = 0; t < frames; ++t) {
        for (int k = 0; k < bins; ++k) {
            double re = 0, im = 0;
            for (int i = 0; i < nFFT; ++i) {
                const double v = padded[static_cast<size_t>(t * c.hopLength + i)] * window[static_cast<size_t>(i)];
                const double angle = -2 * std::numbers::pi * double(k) * i / nFFT;
                re += v * std::cos(angle);
                im += v * std::sin(angle);
            }
            power[static_cast<size_t>(k)] = re * re + im * im;
        }
        for (int64_t m = 0; m < c.nMels; ++m) {
            const double lo = edges[static_cast<size_t>(m)], mid = edges[static_cast<size_t>(m + 1)], hi = edges[static_cast<size_t>(m + 2)];
            double energy = 0;
            for (int k = 0; k < bins; ++k) {
                const double f = 16000.0 * k / nFFT;
                if (f < lo || f > hi) continue;
                energy += (f <= mid ? (f - lo) / (mid - lo) : (hi - f) / (hi - mid)) * 2 / (hi - lo) * power[static_cast<size_t>(k)];
            }
            out[static_cast<size_t>(m)][static_cast<size_t>(t)] = std::log(double(c.logZeroGuard) + energy);
        }
    }
    const int64_t valid = n / c.hopLength;
    for (auto& row : out) {
        double mean = 0;
        for (int64_t t = 0; t < valid; ++t) mean += row[static_cast<size_t>(t)];
        mean /= double(valid);
        double squares = 0;
        for (int64_t t = 0; t < valid; ++t) squares += (row[static_cast<size_t>(t)] - mean) * (row[static_cast<size_t>(t)] - mean);
        const double deviation = std::sqrt(squares / double(valid - 1));
        for (int64_t t = 0; t < frames; ++t)
            row[static_cast<size_t>(t)] = t < valid ? (row[static_cast<size_t>(t)] - mean) / (deviation + double(c.cmvnEpsilon)) : 0.0;
    }
    return out;
}

TEST(CohereAsrConfig, LanguagesAndTheirPrompt) {
    EXPECT_EQ(daxel::allCases<Language>().size(), 14u);
    EXPECT_EQ(daxel::allCases<Language>().front(), Language::english);
    EXPECT_EQ(daxel::allCases<Language>().back(), Language::korean);
    struct Case {
        Language language;
        const char* code;
        const char* name;
        int32_t token;
    };
    const std::vector<Case> cases{{Language::english, "en", "English", 62}, {Language::spanish, "es", "Spanish", 169},
                                  {Language::greek, "el", "Greek", 77},     {Language::vietnamese, "vi", "Vietnamese", 194},
                                  {Language::korean, "ko", "Korean", 110}};
    for (const auto& c : cases) {
        EXPECT_EQ(daxel::parseEnum<Language>(c.code), c.language) << c.code;
        EXPECT_EQ(CohereAsrConfig::englishName(c.language), c.name);
        EXPECT_EQ(CohereAsrConfig::tokenId(c.language), c.token);
    }
    EXPECT_FALSE(daxel::parseEnum<Language>("EN").has_value());
    EXPECT_EQ(CohereAsrConfig::promptSequence(Language::english), (std::array<int32_t, 10>{13764, 7, 4, 16, 62, 62, 5, 9, 11, 13}));
    EXPECT_EQ(CohereAsrConfig::promptSequence(Language::korean)[4], 110);
}

TEST(CohereMelFrontEnd, MelScaleAndFilterBank) {
    EXPECT_FLOAT_EQ(CohereMelFrontEnd::hertzToMel(1000), 15.0f);
    EXPECT_FLOAT_EQ(CohereMelFrontEnd::melToHertz(15), 1000.0f);
    EXPECT_NEAR(CohereMelFrontEnd::hertzToMel(500), 7.5f, 1e-5);
    EXPECT_NEAR(CohereMelFrontEnd::hertzToMel(6400), 42.0f, 1e-4);
    // Filters narrower than the bin spacing (31.25 Hz) that fall between two bins weigh nothing.
    const auto narrow = CohereMelFrontEnd::slaneyMelFilter(16000, 512, 4, 1010.0f, 1030.0f);
    for (const auto& row : narrow)
        for (float w : row) EXPECT_EQ(w, 0.0f);
    // Each triangle of the model's bank is area-normalised: its weights sum to 2 / bin spacing over
    // the width of the triangle in bins, that is about 1 / 31.25 × 2 / 2 for every filter.
    const auto bank = CohereMelFrontEnd::slaneyMelFilter(16000, 512, 128, 0, 8000);
    ASSERT_EQ(bank.size(), 128u);
    EXPECT_EQ(bank[0].size(), 257u);
    double sum = 0;
    for (float w : bank[100]) sum += w;
    EXPECT_NEAR(sum, 1.0 / 31.25, 0.1 / 31.25);
}

TEST(CohereMelFrontEnd, RefusesConfigurationsWithoutAHopOrAWindow) {
    struct Case {
        const char* name;
        int64_t winLength, hopLength;
    };
    for (const auto& c : std::vector<Case>{{"hop 0", 400, 0}, {"negative hop", 400, -160}, {"window of 1", 1, 160}, {"window of 0", 0, 160}}) {
        auto config = modelConfig();
        config.winLength = c.winLength;
        config.hopLength = c.hopLength;
        EXPECT_THROW(CohereMelFrontEnd{config}, std::invalid_argument) << c.name;
    }
    const CohereMelFrontEnd model(modelConfig());
    EXPECT_EQ(model.nFFT(), 512);
    auto exact = modelConfig();
    exact.winLength = 512;
    EXPECT_EQ(CohereMelFrontEnd(exact).nFFT(), 512);
}

TEST(CohereMelFrontEnd, FrameCountsValidFramesAndNormalisation) {
    const CohereMelFrontEnd front(modelConfig());
    struct Case {
        const char* name;
        std::vector<float> audio;
        size_t frames;
        int64_t valid;
    };
    std::vector<float> tone(1600);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(0.2f * float(i)) + 0.01f * std::sin(1.3f * float(i * i % 97));
    const std::vector<Case> cases{
        {"empty audio", {}, 1, 0}, {"ten hops", tone, 11, 10}, {"one hop", std::vector<float>(tone.begin(), tone.begin() + 160), 2, 1},
        {"one sample", {0.5f}, 1, 0},
    };
    for (const auto& c : cases) {
        const auto out = front.compute(c.audio);
        ASSERT_EQ(out.mel.size(), 128u) << c.name;
        EXPECT_EQ(out.mel[0].size(), c.frames) << c.name;
        EXPECT_EQ(out.validFrames, c.valid) << c.name;
        EXPECT_EQ(front.validFrameCount(static_cast<int64_t>(c.audio.size())), c.valid) << c.name;
        for (const auto& row : out.mel)
            for (size_t t = static_cast<size_t>(c.valid); t < row.size(); ++t) EXPECT_EQ(row[t], 0.0f) << c.name;
    }
    // With ten valid frames every row has mean 0 and (sample) deviation close to 1.
    const auto ten = front.compute(tone);
    double mean = 0, squares = 0;
    for (size_t t = 0; t < 10; ++t) mean += ten.mel[40][t];
    for (size_t t = 0; t < 10; ++t) squares += double(ten.mel[40][t]) * ten.mel[40][t];
    EXPECT_NEAR(mean / 10, 0.0, 1e-5);
    EXPECT_NEAR(std::sqrt(squares / 9), 1.0, 1e-3);
    // A single valid frame keeps its log-mel values: the log of the guarded energies, not zero.
    EXPECT_NE(front.compute(std::vector<float>(tone.begin(), tone.begin() + 160)).mel[40][0], 0.0f);
    // Silence: every row is constant, so its deviation is 0 and every value becomes 0.
    const auto silent = front.compute(std::vector<float>(1600, 0.0f));
    for (const auto& row : silent.mel)
        for (float v : row) EXPECT_EQ(v, 0.0f);
}

TEST(CohereMelFrontEnd, PreEmphasisIsOffForZeroOrOneSample) {
    auto off = modelConfig();
    off.preemph = 0;
    const CohereMelFrontEnd withPre(modelConfig());
    const CohereMelFrontEnd without(off);
    const std::vector<float> one{0.5f};
    EXPECT_EQ(withPre.compute(one).mel, without.compute(one).mel);
    std::vector<float> ramp(800);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.001f * float(i);
    EXPECT_NE(withPre.compute(ramp).mel, without.compute(ramp).mel);
}

TEST(CohereMelFrontEnd, PadOrTruncateToTheEncoderWidth) {
    struct Case {
        size_t columns;
        int64_t valid, featureLength;
    };
    for (const auto& c : std::vector<Case>{{2001, 2000, 2000}, {4001, 4000, 3500}, {3500, 3500, 3500}}) {
        std::vector<std::vector<float>> mel(3, std::vector<float>(c.columns, 1.0f));
        const auto [rows, length] = CohereMelFrontEnd::padOrTruncate(mel, c.valid, 3500);
        EXPECT_EQ(length, c.featureLength);
        ASSERT_EQ(rows.size(), 3u);
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 3500u);
            EXPECT_EQ(row[std::min<size_t>(c.columns, 3500) - 1], 1.0f);
            if (c.columns < 3500) {
                EXPECT_EQ(row[c.columns], 0.0f);
            }
        }
    }
    EXPECT_EQ(CohereMelFrontEnd::padOrTruncate({}, 10, 3500).second, 0);
}

TEST(CohereMelFrontEnd, MatchesADoublePrecisionDftOnRecordedSpeech) {
    testing::TestAudioFolder folder;
    auto samples = AudioConverter().resampleAudioFile(folder.speech());
    ASSERT_GT(samples.size(), 16000u);
    samples.resize(8000);
    const auto config = modelConfig();
    const auto out = CohereMelFrontEnd(config).compute(samples);
    const auto expected = referenceLogMel(samples, config);
    ASSERT_EQ(out.validFrames, 50);
    double worst = 0;
    for (size_t m = 0; m < expected.size(); ++m)
        for (size_t t = 0; t < expected[m].size(); ++t) {
            const double error = std::abs(out.mel[m][t] - expected[m][t]) / std::max(1.0, std::abs(expected[m][t]));
            worst = std::max(worst, error);
        }
    // The features have unit deviation per bin; single-precision transforms of the quietest bins
    // (the lowest filters after pre-emphasis) stay within 1e-4 of the double-precision values.
    EXPECT_LT(worst, 1e-4);
}

}  // namespace
}  // namespace teglo
