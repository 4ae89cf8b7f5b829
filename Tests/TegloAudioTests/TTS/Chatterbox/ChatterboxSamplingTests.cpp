#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxSynthesizer.hpp"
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

// The sampler's steps written the plain way, with std::exp and a full stable sort, to hold the
// vectorised exponential and the partial ordering to.
namespace plain {

std::vector<float> softmax(const std::vector<float>& logits) {
    float m = -std::numeric_limits<float>::infinity();
    for (float v : logits)
        if (v > m) m = v;
    std::vector<float> p(logits.size());
    double sum = 0;
    for (std::size_t i = 0; i < p.size(); ++i) sum += p[i] = std::exp(logits[i] - m);
    for (float& v : p) v /= static_cast<float>(sum);
    return p;
}

void minP(std::vector<float>& p, float minP) {
    float pmax = 0;
    for (float v : p) pmax = std::max(pmax, v);
    float kept = 0;
    for (float& v : p) kept += v = v < minP * pmax ? 0.0f : v;
    for (float& v : p) v /= kept;
}

void topP(std::vector<float>& p, float topP) {
    std::vector<int32_t> order(p.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return p[a] > p[b]; });
    float mass = 0;
    std::size_t at = 0;
    while (at < order.size() && (mass += p[order[at]]) < topP) ++at;
    for (std::size_t k = at + 1; k < order.size(); ++k) p[order[k]] = 0;
    for (float& v : p) v /= mass;
}

int32_t draw(const std::vector<float>& p, SplitMix64& rng) {
    float u = rng.nextUnitFloat();
    int32_t last = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i] > 0) {
            last = static_cast<int32_t>(i);
            if ((u -= p[i]) <= 0) break;
        }
    return last;
}

int32_t sample(std::vector<float> logits, const std::vector<int32_t>& generated, float temperature, float penalty,
               float minPValue, float topPValue, SplitMix64& rng) {
    for (int32_t id : std::set<int32_t>(generated.begin(), generated.end()))
        logits[id] = logits[id] < 0 ? logits[id] * penalty : logits[id] / penalty;
    for (float& v : logits) v *= 1.0f / temperature;
    auto p = softmax(logits);
    if (minPValue > 0) minP(p, minPValue);
    if (topPValue < 1) topP(p, topPValue);
    return draw(p, rng);
}

}  // namespace plain

std::vector<float> normalRow(std::size_t n, float sigma, uint32_t seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal(0.0f, sigma);
    std::vector<float> row(n);
    for (float& v : row) v = normal(generator);
    return row;
}

int64_t floatsApart(float a, float b) {
    return std::llabs(int64_t{std::bit_cast<int32_t>(a)} - int64_t{std::bit_cast<int32_t>(b)});
}

TEST(TokenSampler, SoftmaxStaysWithinFloatRoundingOfStdExp) {
    struct Case { std::size_t n; float sigma; };
    // Narrow and wide rows (σ 30 reaches subnormal and zero probabilities, σ 3000 is a row at
    // the floored temperature), with lengths around the vector width.
    const std::vector<Case> cases{{8194, 3.0f}, {8194, 30.0f}, {8194, 3000.0f}, {1, 1.0f}, {7, 2.0f}, {9, 2.0f}, {17, 40.0f}};
    uint32_t seed = 1;
    for (const auto& c : cases) {
        auto logits = normalRow(c.n, c.sigma, seed++);
        if (c.n > 100) logits[c.n / 3] = -std::numeric_limits<float>::infinity();
        const auto expected = plain::softmax(logits);
        const auto got = TokenSampler::softmax(logits);
        int64_t worst = 0;
        for (std::size_t i = 0; i < c.n; ++i) worst = std::max(worst, floatsApart(got[i], expected[i]));
        EXPECT_LE(worst, 2) << c.n << " logits of sigma " << c.sigma;
        // In place, into the logits' own storage, the same values.
        TokenSampler::softmax(logits, logits);
        EXPECT_EQ(logits, got);
    }
}

TEST(TokenSampler, MinPAndTopPMatchTheFullStableOrderExactly) {
    // Rows of probabilities on a coarse grid, so that many are equal, after a min-p that zeroes
    // most of them or none; nuclei from a single id to every positive one.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 generator(seed);
        std::uniform_int_distribution<int> level(0, 40);
        std::vector<float> raw(seed % 2 ? 8194 : 37);
        for (float& v : raw) v = static_cast<float>(level(generator)) * (seed % 3 ? 1.0f : 0.01f);
        float total = 0;
        for (float v : raw) total += v;
        for (float& v : raw) v /= total;
        for (float minP : {0.0f, 0.05f, 0.6f}) {
            auto expected = raw, got = raw;
            if (minP > 0) {
                plain::minP(expected, minP);
                TokenSampler::applyMinP(got, minP);
                ASSERT_EQ(got, expected) << "min-p " << minP << ", seed " << seed;
            }
            for (float topP : {0.0f, 0.3f, 0.9f, 0.9999f, 0.99999994f}) {
                auto nucleus = expected, fast = got;
                plain::topP(nucleus, topP);
                TokenSampler::applyTopP(fast, topP);
                ASSERT_EQ(fast, nucleus) << "top-p " << topP << " after min-p " << minP << ", seed " << seed;
            }
        }
    }
    // A row with a negative entry keeps its place in the full order.
    std::vector<float> odd{0.3f, -0.1f, 0.5f, 0.0f, 0.3f}, expected = odd;
    plain::topP(expected, 0.95f);
    TokenSampler::applyTopP(odd, 0.95f);
    EXPECT_EQ(odd, expected);
}

TEST(TokenSampler, SamplingDrawsTheSameIdsAsThePlainSteps) {
    // Decode-like steps: a fresh row each step, the sampled ids fed back for the penalty.
    struct Case { float temperature, minP, topP; };
    const std::vector<Case> cases{{0.8f, 0.05f, 1.0f}, {0.8f, 0.05f, 0.9f}, {1.3f, 0.0f, 0.95f}, {0.5f, 0.02f, 0.5f}};
    for (const auto& c : cases) {
        SplitMix64 rng(17), plainRng(17);
        std::vector<int32_t> generated{ChatterboxConstants::startSpeechToken}, plainGenerated = generated;
        for (uint32_t step = 0; step < 40; ++step) {
            auto logits = normalRow(8194, 3.0f, 100 + step);
            const int32_t expected = plain::sample(logits, plainGenerated, c.temperature, 2.0f, c.minP, c.topP, plainRng);
            const int32_t got = ChatterboxSynthesizer::sample(logits, generated, c.temperature, 2.0f, c.minP, c.topP, rng);
            ASSERT_EQ(got, expected) << "step " << step << " at temperature " << c.temperature << ", top-p " << c.topP;
            generated.push_back(got), plainGenerated.push_back(expected);
        }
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
