#include "TegloAudio/TTS/Shared/TokenSampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace teglo::TokenSampler {

void applyRepetitionPenalty(std::span<float> logits, std::span<const int32_t> generated, float penalty) {
    if (penalty == 1.0f) return;
    std::vector<bool> seen(logits.size(), false);
    for (int32_t id : generated) {
        if (id < 0 || static_cast<std::size_t>(id) >= logits.size() || seen[static_cast<std::size_t>(id)]) continue;
        seen[static_cast<std::size_t>(id)] = true;
        float& v = logits[static_cast<std::size_t>(id)];
        v = v < 0 ? v * penalty : v / penalty;
    }
}

void applyTemperature(std::span<float> logits, float temperature) {
    if (temperature == 1.0f || logits.empty()) return;
    constexpr float floor = 0.000001f;
    const float inverse = 1.0f / (temperature <= floor ? floor : temperature);
    for (float& v : logits) v *= inverse;
}

std::vector<float> softmax(std::span<const float> logits) {
    float m = -std::numeric_limits<float>::infinity();
    for (float v : logits)
        if (v > m) m = v;
    std::vector<float> p(logits.size());
    float sum = 0;
    for (std::size_t i = 0; i < logits.size(); ++i) sum += p[i] = std::exp(logits[i] - m);
    for (float& v : p) v /= sum;
    return p;
}

void applyMinP(std::span<float> probabilities, float minP) {
    if (!(minP > 0)) return;
    float pmax = 0;
    for (float v : probabilities)
        if (v > pmax) pmax = v;
    const float threshold = minP * pmax;
    float kept = 0;
    for (float& v : probabilities) {
        if (v < threshold) v = 0;
        kept += v;
    }
    // Most entries are dropped: a zero divided by a finite, non-zero mass stays zero.
    if (std::isfinite(kept) && kept != 0) {
        for (float& v : probabilities)
            if (v != 0) v /= kept;
    } else {
        for (float& v : probabilities) v /= kept;
    }
}

std::vector<int32_t> stableDescendingOrder(std::span<const float> probabilities) {
    std::vector<int32_t> order(probabilities.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return probabilities[static_cast<std::size_t>(a)] > probabilities[static_cast<std::size_t>(b)];
    });
    return order;
}

void applyTopP(std::span<float> probabilities, float topP) {
    if (!(topP < 1)) return;
    const auto order = stableDescendingOrder(probabilities);
    float mass = 0;
    std::size_t at = 0;
    for (; at < order.size(); ++at) {
        mass += probabilities[static_cast<std::size_t>(order[at])];
        if (mass >= topP) break;
    }
    for (std::size_t k = at + 1; k < order.size(); ++k) probabilities[static_cast<std::size_t>(order[k])] = 0;
    for (float& v : probabilities) v /= mass;
}

int32_t draw(std::span<const float> probabilities, SplitMix64& rng) {
    float u = rng.nextUnitFloat();
    int32_t lastPositive = -1;
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const float p = probabilities[i];
        if (!(p > 0)) continue;
        lastPositive = static_cast<int32_t>(i);
        u -= p;
        if (u <= 0) return lastPositive;
    }
    return lastPositive < 0 ? 0 : lastPositive;
}

}  // namespace teglo::TokenSampler
