#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"
#include "TegloAudio/TTS/Shared/TokenSampler.hpp"

namespace teglo {
namespace chatterbox_sampling_tests {

TEST(SplitMix64, FollowsThePublishedSequence) {
    SplitMix64 rng(0);
    EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(rng.next(), 0x6E789E6AA1B965F4ULL);
    SplitMix64 again(0);
    EXPECT_EQ(again.nextUnitDouble(), static_cast<double>(0xE220A8397B1DCDAFULL >> 11) * 0x1.0p-53);
}

TEST(SplitMix64, GaussianIsBoxMullerInDoublePrecisionWithFlooredFirstDraw) {
    SplitMix64 a(42), b(42);
    const double u1 = b.nextUnitDouble(), u2 = b.nextUnitDouble();
    EXPECT_EQ(a.nextGaussian(), std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2));
    // Over many draws the values stay finite with unit variance.
    SplitMix64 c(7);
    double sum = 0, squares = 0;
    for (int i = 0; i < 20000; ++i) {
        const double g = c.nextGaussian();
        ASSERT_TRUE(std::isfinite(g));
        sum += g, squares += g * g;
    }
    EXPECT_NEAR(sum / 20000, 0.0, 0.03);
    EXPECT_NEAR(squares / 20000, 1.0, 0.05);
}

TEST(TokenSampler, RepetitionPenaltyTouchesEachDistinctGeneratedIdOnce) {
    struct Case { float penalty; std::vector<float> expected; };
    const std::vector<Case> cases{
        {2.0f, {1.5f, -6.0f, 0.0f, 5.0f}},
        {1.0f, {3.0f, -3.0f, 0.0f, 5.0f}},
    };
    for (const auto& c : cases) {
        std::vector<float> logits{3.0f, -3.0f, 0.0f, 5.0f};
        const std::vector<int32_t> generated{0, 1, 0, 2, 1, 0};
        TokenSampler::applyRepetitionPenalty(logits, generated, c.penalty);
        EXPECT_EQ(logits, c.expected) << c.penalty;
    }
}

TEST(TokenSampler, TemperatureIsFlooredSoZeroIsAlmostGreedy) {
    std::vector<float> logits{1.0f, 1.001f};
    TokenSampler::applyTemperature(logits, 0.0f);
    EXPECT_FLOAT_EQ(logits[0], 1.0f / 0.000001f);
    const auto p = TokenSampler::softmax(logits);
    EXPECT_GT(p[1], 0.99f);
    std::vector<float> same{2.0f};
    TokenSampler::applyTemperature(same, 1.0f);
    EXPECT_EQ(same[0], 2.0f);
}

TEST(TokenSampler, SoftmaxSubtractsTheMaximumSoLargeLogitsStayFinite) {
    const auto p = TokenSampler::softmax(std::vector<float>{1000.0f, 1000.0f, -1000.0f});
    EXPECT_FLOAT_EQ(p[0], 0.5f);
    EXPECT_FLOAT_EQ(p[1], 0.5f);
    EXPECT_EQ(p[2], 0.0f);
}

TEST(TokenSampler, MinPDropsIdsBelowAFractionOfTheTop) {
    std::vector<float> p{0.60f, 0.37f, 0.02f, 0.01f};
    TokenSampler::applyMinP(p, 0.05f);  // threshold 0.03
    EXPECT_EQ(p[2], 0.0f);
    EXPECT_EQ(p[3], 0.0f);
    EXPECT_FLOAT_EQ(p[0], 0.60f / 0.97f);
    EXPECT_FLOAT_EQ(p[1], 0.37f / 0.97f);
}

TEST(TokenSampler, TopPKeepsTheNucleusInAStableOrder) {
    std::vector<float> p{0.5f, 0.3f, 0.15f, 0.05f};
    TokenSampler::applyTopP(p, 0.9f);
    EXPECT_FLOAT_EQ(p[0], 0.5f / 0.95f);
    EXPECT_FLOAT_EQ(p[1], 0.3f / 0.95f);
    EXPECT_FLOAT_EQ(p[2], 0.15f / 0.95f);
    EXPECT_EQ(p[3], 0.0f);
    // Equal probabilities keep their id order: with mass 0.25 only the lower id survives.
    std::vector<float> ties{0.25f, 0.25f, 0.25f, 0.25f};
    TokenSampler::applyTopP(ties, 0.2f);
    EXPECT_EQ(ties, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(TokenSampler::stableDescendingOrder(std::vector<float>{0.1f, 0.4f, 0.1f, 0.4f}),
              (std::vector<int32_t>{1, 3, 0, 2}));
}

TEST(TokenSampler, DrawWalksPositiveProbabilitiesAndFallsBackToTheLastPositive) {
    // A generator whose first unit draw is known.
    SplitMix64 probe(0);
    const float u = probe.nextUnitFloat();  // 0xE220A839... >> 11: about 0.8833
    ASSERT_NEAR(u, 0.8833, 1e-3);
    struct Case { std::vector<float> p; int32_t expected; };
    const std::vector<Case> cases{
        {{0.5f, 0.5f}, 1},
        {{0.9f, 0.1f}, 0},
        {{0.0f, 0.3f, 0.3f, 0.0f}, 2},        // the sum runs out below u: last positive id, not id 3
        {{0.0f, 0.0f}, 0},                    // nothing to choose
        {{0.2f, 0.0f, 0.6f, 0.1f}, 3},
    };
    for (const auto& c : cases) {
        SplitMix64 rng(0);
        EXPECT_EQ(TokenSampler::draw(c.p, rng), c.expected);
        EXPECT_EQ(rng.state, SplitMix64(0).state + 0x9E3779B97F4A7C15ULL) << "one draw per call";
    }
}

TEST(ChatterboxError, DescriptionsFollowTheirCases) {
    struct Case { ChatterboxError error; std::string text; };
    const std::vector<Case> cases{
        {ChatterboxError::textTooLong(300, 220),
         "Text tokenizes to 300 BPE tokens but the usable budget is 220 (the prefill window minus the voice's "
         "conditioning); split the text"},
        {ChatterboxError::generationTooLong(480, 466),
         "Generated 480 speech tokens but the usable budget is 466 \u2248 18.6 s of audio (the flow bucket minus the "
         "voice's prompt tokens); split the text or load ChatterboxNanoOutputCapacity.extended (Nano only)"},
        {ChatterboxError::downloadFailed("x"), "Chatterbox download failed: x"},
        {ChatterboxError::modelNotFound("x"), "Chatterbox model not found: x"},
        {ChatterboxError::malformedAsset("x"), "Chatterbox asset is malformed: x"},
        {ChatterboxError::processingFailed("x"), "Chatterbox synthesis failed: x"},
        {ChatterboxError::unsupportedLanguage("zh"),
         "Chatterbox language 'zh' is not supported by the TegloAudio frontend yet (needs language-specific text "
         "preprocessing). Supported: ar, da, de, el, en, es, fi, fr, hi, it, ms, nl, no, pl, pt, sv, sw, tr"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.errorDescription(), c.text);
}

TEST(ChatterboxConstants, LanguageSetsAndDerivedSizes) {
    EXPECT_EQ(ChatterboxConstants::supportedLanguages().size(), 18u);
    EXPECT_EQ(ChatterboxConstants::unsupportedLanguages().size(), 5u);
    for (const auto& code : ChatterboxConstants::unsupportedLanguages())
        EXPECT_FALSE(ChatterboxConstants::supportedLanguages().contains(code));
    EXPECT_EQ(ChatterboxConstants::layerElements, 2097152);
}

}  // namespace chatterbox_sampling_tests
}  // namespace teglo
