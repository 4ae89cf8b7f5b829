#include <gtest/gtest.h>

#include <cmath>

#include "TegloAudio/TTS/StyleTTS2/Pipeline/Sampler/StyleTTS2NoiseSource.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"

namespace teglo {
namespace {

TEST(StyleTTS2NoiseSource, SeedZeroFallsBackAndStreamsRepeat) {
    StyleTTS2NoiseSource zero(0);
    StyleTTS2NoiseSource fallback(0xDEADBEEFCAFEBABEULL);
    EXPECT_EQ(zero.state, 0xDEADBEEFCAFEBABEULL);
    EXPECT_EQ(zero.nextGaussianArray(64), fallback.nextGaussianArray(64));

    StyleTTS2NoiseSource once(42);
    StyleTTS2NoiseSource split(42);
    const auto all = once.nextGaussianArray(1280);
    auto first = split.nextGaussianArray(256);
    const auto rest = split.nextGaussianArray(1024);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(all, first);
    EXPECT_EQ(once.state, split.state);
    EXPECT_NE(StyleTTS2NoiseSource(43).nextGaussianArray(8), StyleTTS2NoiseSource(42).nextGaussianArray(8));
}

TEST(StyleTTS2NoiseSource, EachValueCostsTwoStepsAndCountZeroNone) {
    StyleTTS2NoiseSource source(7);
    source.nextGaussian();
    EXPECT_EQ(source.state, 7ULL + 2ULL * 0x9E3779B97F4A7C15ULL);
    const uint64_t before = source.state;
    EXPECT_TRUE(source.nextGaussianArray(0).empty());
    EXPECT_EQ(source.state, before);
    EXPECT_THROW(source.nextGaussianArray(-1), StyleTTS2Error);
    EXPECT_EQ(source.state, before);
}

TEST(StyleTTS2NoiseSource, KnownValuesOfSeedOne) {
    // Worked out independently from the published generator and the cosine branch of Box–Muller.
    StyleTTS2NoiseSource source(1);
    const auto values = source.nextGaussianArray(3);
    EXPECT_FLOAT_EQ(values[0], -0.028249746f);
    EXPECT_FLOAT_EQ(values[1], -0.22791952f);
    EXPECT_FLOAT_EQ(values[2], 0.10309095f);
}

TEST(StyleTTS2NoiseSource, ValuesAreStandardNormal) {
    StyleTTS2NoiseSource source(1234);
    const auto values = source.nextGaussianArray(20000);
    double sum = 0, squares = 0;
    for (float v : values) {
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    const double mean = sum / values.size();
    EXPECT_NEAR(mean, 0.0, 0.03);
    EXPECT_NEAR(squares / values.size() - mean * mean, 1.0, 0.04);
}

TEST(StyleTTS2DiffusionSchedule, KarrasLevelsOfTheEngine) {
    const auto sigmas = StyleTTS2DiffusionSchedule::karrasSigmas(
        StyleTTS2Constants::diffusionSteps, StyleTTS2Constants::sigmaMin, StyleTTS2Constants::sigmaMax,
        StyleTTS2Constants::rhoSchedule);
    const double expected[] = {3.0, 0.5579148781, 0.0703622388, 0.0047578150, 0.0001, 0.0};
    ASSERT_EQ(sigmas.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(sigmas[i], expected[i], 1e-9) << i;
    EXPECT_EQ(sigmas.back(), 0.0);

    const auto two = StyleTTS2DiffusionSchedule::karrasSigmas(2, 0.0001, 3.0, 9.0);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_NEAR(two[0], 3.0, 1e-12);
    EXPECT_NEAR(two[1], 0.0001, 1e-15);
    EXPECT_EQ(two[2], 0.0);

    for (int64_t steps : {1, 0, -3}) {
        try {
            StyleTTS2DiffusionSchedule::karrasSigmas(steps, 0.0001, 3.0, 9.0);
            ADD_FAILURE() << steps;
        } catch (const StyleTTS2Error& error) {
            EXPECT_NE(error.as<StyleTTS2Error::InvalidTensorShape>(), nullptr);
        }
    }
}

}  // namespace
}  // namespace teglo
