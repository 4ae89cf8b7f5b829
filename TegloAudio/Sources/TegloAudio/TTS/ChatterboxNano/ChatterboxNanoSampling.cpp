#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoSampling.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace teglo::ChatterboxNanoSampling {

namespace {

constexpr float kMasked = -std::numeric_limits<float>::infinity();

float largest(std::span<const float> x) {
    float m = kMasked;
    for (const float v : x) m = v > m ? v : m;
    return m;
}

void keepTopK(std::span<float> x, int64_t k) {
    const auto n = static_cast<int64_t>(x.size());
    if (k <= 0 || k >= n) return;
    thread_local std::vector<float> buffer;
    auto& sorted = buffer;
    // The k-th largest, NaN counted as the smallest value.
    sorted.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) sorted[i] = std::isnan(x[i]) ? kMasked : x[i];
    std::nth_element(sorted.begin(), sorted.begin() + (k - 1), sorted.end(), std::greater<float>());
    const float kth = sorted[static_cast<std::size_t>(k - 1)];
    for (float& v : x)
        if (v < kth) v = kMasked;
}

void keepTopP(std::span<float> x, float p) {
    if (!(p < 1)) return;
    const float m = largest(x);
    thread_local std::vector<float> weights;
    auto& q = weights;
    q.assign(x.size(), 0.0f);
    for (std::size_t i = 0; i < x.size(); ++i) q[i] = x[i] != kMasked && !std::isnan(x[i]) ? x[i] - m : kMasked;
    vector::exp(q.data(), q.data(), q.size());
    float z = 0;
    for (const float v : q) z += v;
    // Entries of weight 0 come last in the order and add nothing, so only the positive ones
    // need ordering; whatever lies past the entry that reaches p is masked, zeros included.
    thread_local std::vector<std::pair<float, int32_t>> ranking;
    auto& order = ranking;
    order.clear();
    for (std::size_t i = 0; i < q.size(); ++i)
        if (q[i] > 0) order.emplace_back(q[i], static_cast<int32_t>(i));
    // Taken by weight, highest first, equal weights in increasing index order, from a heap: the
    // walk usually stops long before the last entry, so only what it reaches is ordered.
    const auto below = [](const auto& a, const auto& b) { return a.first < b.first || (a.first == b.first && a.second > b.second); };
    std::make_heap(order.begin(), order.end(), below);
    float total = 0;
    for (auto end = order.end(); end != order.begin(); --end) {
        std::pop_heap(order.begin(), end, below);
        total += (end - 1)->first / z;
        if (total >= p) {
            thread_local std::vector<char> keptMarks;
            auto& kept = keptMarks;
            kept.assign(x.size(), 0);
            for (auto it = end - 1; it != order.end(); ++it) kept[static_cast<std::size_t>(it->second)] = 1;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!kept[i]) x[i] = kMasked;
            return;
        }
    }
}

void penalise(std::span<float> x, std::span<const int32_t> history, float r) {
    if (r == 1.0f) return;
    thread_local std::vector<char> seenMarks;
    auto& seen = seenMarks;
    seen.assign(x.size(), 0);
    for (const int32_t id : history) {
        if (id < 0 || static_cast<std::size_t>(id) >= x.size() || seen[static_cast<std::size_t>(id)]) continue;
        seen[static_cast<std::size_t>(id)] = 1;
        float& v = x[static_cast<std::size_t>(id)];
        if (std::isfinite(v)) v = v < 0 ? v * r : v / r;
    }
}

}  // namespace

int32_t sample(std::span<float> x, std::span<const int32_t> generated, float temperature, int64_t topK, float topP,
               float repetitionPenalty, SplitMix64& rng) {
    if (temperature > 0 && temperature != 1.0f) {
        const float inverse = 1.0f / temperature;
        for (float& v : x) v *= inverse;
    }
    keepTopK(x, topK);
    keepTopP(x, topP);
    penalise(x, generated, repetitionPenalty);

    const float m = largest(x);
    thread_local std::vector<float> drawWeights;
    auto& w = drawWeights;
    w.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) w[i] = x[i] - m;  // −∞ stays −∞ and weighs 0
    vector::exp(w.data(), w.data(), w.size());
    float sum = 0;
    for (const float v : w) sum += v;
    float remaining = rng.nextUnitFloat() * sum;
    int32_t lastPositive = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (!(w[i] > 0)) continue;
        lastPositive = static_cast<int32_t>(i);
        if ((remaining -= w[i]) <= 0) return lastPositive;
    }
    return lastPositive;
}

}  // namespace teglo::ChatterboxNanoSampling
