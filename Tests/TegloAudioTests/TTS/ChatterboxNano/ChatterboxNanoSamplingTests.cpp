#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoSampling.hpp"

namespace teglo {
namespace chatterbox_nano_sampling_tests {

using History = std::vector<int32_t>;

struct Settings {
    float temperature = 1;
    int64_t topK = 0;
    float topP = 1;
    float penalty = 1;
    History history{};
};

int32_t draw(std::vector<float> logits, const Settings& s, uint64_t seed) {
    SplitMix64 rng(seed);
    return ChatterboxNanoSampling::sample(logits, s.history, s.temperature, s.topK, s.topP, s.penalty, rng);
}

/// The ids drawn over 300 seeds.
std::set<int32_t> drawn(const std::vector<float>& logits, const Settings& s) {
    std::set<int32_t> ids;
    for (uint64_t seed = 0; seed < 300; ++seed) ids.insert(draw(logits, s, seed));
    return ids;
}

TEST(ChatterboxNanoSampling, FiltersKeepWhatTheyShould) {
    const float ln3 = std::log(3.0f), ln6 = std::log(6.0f);
    struct Case { std::string name; std::vector<float> logits; Settings settings; std::set<int32_t> ids; };
    const std::vector<Case> cases{
        {"top-k keeps every tie at the k-th value", {1, 3, 3, 2}, {1, 2}, {1, 2}},
        {"top-k of one", {1, 3, 4, 2}, {1, 1}, {2}},
        {"top-p stops at the entry that reaches p", {ln6, ln3, 0}, {1, 0, 0.5f}, {0}},
        {"top-p keeps two for 0.85", {ln6, ln3, 0}, {1, 0, 0.85f}, {0, 1}},
        {"top-p orders equal weights by index", {1, 2, 2}, {1, 0, 0.3f}, {1}},
        {"the penalty cannot revive a masked entry", {5, 1}, {1, 1, 1, 100, {0}}, {0}},
        {"a masked entry is never drawn", {0, -INFINITY, 0}, {}, {0, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(drawn(c.logits, c.settings), c.ids) << c.name;
}

TEST(ChatterboxNanoSampling, SettingsThatChangeNothingDrawAsNoFilterDoes) {
    const std::vector<float> logits{0.5f, 1.5f, -0.25f, 1.0f, 0.0f};
    const std::vector<Settings> neutral{{1, 0}, {1, -3}, {1, 5}, {1, 50}, {1, 0, 1.0f}, {1, 0, 2.0f},
                                        {1, 0, 1, 1, {0, 1}}, {0}, {-2}};
    for (uint64_t seed = 0; seed < 100; ++seed) {
        const int32_t plain = draw(logits, {}, seed);
        for (const auto& s : neutral) EXPECT_EQ(draw(logits, s, seed), plain) << seed;
    }
}

TEST(ChatterboxNanoSampling, OneDrawAgainstTheUnnormalisedWeights) {
    // Weights 1 and 3 (W = 4): index 0 while u × 4 − 1 ≤ 0. Temperature 0.5 doubles the logits
    // (weights 1 and 9); a penalty of 2 on index 1 halves its logit (weights 1 and √3), once
    // however often it was drawn; on a negative logit it multiplies (−1 becomes −3 beside −2).
    const float ln3 = std::log(3.0f);
    struct Case { std::string name; std::vector<float> logits; Settings settings; float w0, w1; };
    const std::vector<Case> cases{
        {"plain", {0, ln3}, {}, 1, 3},
        {"temperature 0.5", {0, ln3}, {0.5f}, 1, 9},
        {"penalty 2", {0, ln3}, {1, 0, 1, 2, {1, 1, 1}}, 1, std::sqrt(3.0f)},
        {"penalty 3 on a negative logit", {-1, -2}, {1, 0, 1, 3, {0}}, std::exp(-1.0f), 1},
    };
    for (const auto& c : cases) {
        for (uint64_t seed = 0; seed < 200; ++seed) {
            SplitMix64 probe(seed);
            const float u = probe.nextUnitFloat();
            EXPECT_EQ(draw(c.logits, c.settings, seed), u * (c.w0 + c.w1) - c.w0 <= 0 ? 0 : 1) << c.name << " " << seed;
        }
    }

    SplitMix64 rng(5);
    std::vector<float> logits{1, 2, 3};
    ChatterboxNanoSampling::sample(logits, History{6561}, 0.8f, 2, 0.95f, 1.2f, rng);
    EXPECT_EQ(rng.state, 5 + 0x9E3779B97F4A7C15ull) << "one generator step per sample";
}

}  // namespace chatterbox_nano_sampling_tests
}  // namespace teglo
