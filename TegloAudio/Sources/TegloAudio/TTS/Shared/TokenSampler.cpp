#include "TegloAudio/TTS/Shared/TokenSampler.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace teglo::TokenSampler {

namespace {

// The filters and the draw pass over runs of zeros a block at a time, testing a block's values
// four at a time in vector registers.
constexpr std::size_t block = 16;
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneMask __attribute__((vector_size(16)));

/// Whether `test` holds for one of the `block` values from `p`.
template <typename Test>
bool anyInBlock(const float* p, Test test) {
    LaneMask any = {0, 0, 0, 0};
    for (std::size_t k = 0; k < block; k += 4) {
        Lanes x;
        std::memcpy(&x, p + k, sizeof x);
        any |= test(x);
    }
    return (any[0] | any[1] | any[2] | any[3]) != 0;
}

/// Not zero, NaN included.
constexpr auto nonZero = [](Lanes x) { return x != Lanes{}; };
constexpr auto positive = [](Lanes x) { return x > Lanes{}; };

/// Calls `visit(k)` for the ids k of a row of `n` in increasing order, passing over each whole
/// block in which `test` holds for no value; stops at the first call that returns true.
template <typename Test, typename Visit>
void visitBlocks(const float* p, std::size_t n, Test test, Visit visit) {
    for (std::size_t i = 0; i < n; i += block) {
        const std::size_t end = std::min(i + block, n);
        if (end - i == block && !anyInBlock(p + i, test)) continue;
        for (std::size_t k = i; k < end; ++k)
            if (visit(k)) return;
    }
}

}  // namespace

void applyRepetitionPenalty(std::span<float> logits, std::span<const int32_t> generated, float penalty) {
    if (penalty == 1.0f) return;
    // One mark per id, kept per thread and cleared again before returning, so a step allocates
    // nothing and costs only the length of `generated`.
    thread_local std::vector<uint8_t> seen;
    if (seen.size() < logits.size()) seen.resize(logits.size(), 0);
    for (int32_t id : generated) {
        if (id < 0 || static_cast<std::size_t>(id) >= logits.size() || seen[static_cast<std::size_t>(id)]) continue;
        seen[static_cast<std::size_t>(id)] = 1;
        float& v = logits[static_cast<std::size_t>(id)];
        v = v < 0 ? v * penalty : v / penalty;
    }
    for (int32_t id : generated)
        if (id >= 0 && static_cast<std::size_t>(id) < logits.size()) seen[static_cast<std::size_t>(id)] = 0;
}

void applyTemperature(std::span<float> logits, float temperature) {
    if (temperature == 1.0f || logits.empty()) return;
    constexpr float floor = 0.000001f;
    const float inverse = 1.0f / (temperature <= floor ? floor : temperature);
    for (float& v : logits) v *= inverse;
}

std::vector<float> softmax(std::span<const float> logits) {
    std::vector<float> p(logits.size());
    softmax(logits, p);
    return p;
}

void softmax(std::span<const float> logits, std::span<float> probabilities) {
    const std::size_t n = logits.size();
    const float m = vector::maxv(logits.data(), n);
    float* p = probabilities.data();
    for (std::size_t i = 0; i < n; ++i) p[i] = logits[i] - m;
    vector::exp(p, p, n);
    // Summed in double precision, then divided in single: each p within float rounding of the
    // exact quotient of its exponential.
    vector::divide(p, static_cast<float>(vector::sum(p, n)), p, n);
}

void applyMinP(std::span<float> probabilities, float minP) {
    if (!(minP > 0)) return;
    const float pmax = std::max(0.0f, vector::maxv(probabilities.data(), probabilities.size()));
    const float threshold = minP * pmax;
    for (float& v : probabilities) v = v < threshold ? 0.0f : v;
    // The kept mass in id order. The zeros add nothing, so blocks of zeros are passed over, here
    // and in the rescaling.
    float* p = probabilities.data();
    const std::size_t n = probabilities.size();
    float kept = 0;
    visitBlocks(p, n, nonZero, [&](std::size_t k) {
        if (p[k] != 0) kept += p[k];
        return false;
    });
    // Most entries are dropped: a zero divided by a finite, non-zero mass stays zero.
    if (std::isfinite(kept) && kept != 0) {
        visitBlocks(p, n, nonZero, [&](std::size_t k) {
            if (p[k] != 0) p[k] /= kept;
            return false;
        });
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

namespace {

// The walk over the whole stable order, for rows holding negative or NaN values, whose place in
// the order the faster walk below does not reproduce.
void applyTopPOverTheFullOrder(std::span<float> probabilities, float topP) {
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

}  // namespace

void applyTopP(std::span<float> probabilities, float topP) {
    if (!(topP < 1)) return;
    // The stable order is the order by probability, then by id. Zeros come after every positive
    // value and add nothing to the mass, so the positive ids alone are taken from a heap, highest
    // first, until the mass reaches topP.
    thread_local std::vector<int32_t> heap;
    heap.clear();
    const float* p = probabilities.data();
    const std::size_t n = probabilities.size();
    bool unordered = false;
    visitBlocks(p, n, nonZero, [&](std::size_t k) {
        if (p[k] > 0)
            heap.push_back(static_cast<int32_t>(k));
        else if (p[k] != 0)
            unordered = true;
        return unordered;
    });
    if (unordered) {
        applyTopPOverTheFullOrder(probabilities, topP);
        return;
    }
    const auto later = [&](int32_t a, int32_t b) {
        const float pa = probabilities[static_cast<std::size_t>(a)], pb = probabilities[static_cast<std::size_t>(b)];
        return pa < pb || (pa == pb && a > b);
    };
    std::make_heap(heap.begin(), heap.end(), later);
    float mass = 0;
    int32_t last = -1;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const int32_t id = heap.back();
        heap.pop_back();
        mass += probabilities[static_cast<std::size_t>(id)];
        if (mass >= topP) {
            last = id;
            break;
        }
    }
    if (last < 0) {
        // The mass never reached topP: everything is kept.
        for (float& v : probabilities) v /= mass;
        return;
    }
    const float lastP = probabilities[static_cast<std::size_t>(last)];
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const float v = probabilities[i];
        const bool kept = v > lastP || (v == lastP && static_cast<int32_t>(i) <= last);
        probabilities[i] = kept ? v / mass : 0.0f;
    }
}

int32_t draw(std::span<const float> probabilities, SplitMix64& rng) {
    float u = rng.nextUnitFloat();
    int32_t lastPositive = -1;
    const float* p = probabilities.data();
    const std::size_t n = probabilities.size();
    // The walk ends on the chosen id, or runs out after the last positive one.
    visitBlocks(p, n, positive, [&](std::size_t k) {
        if (!(p[k] > 0)) return false;
        lastPositive = static_cast<int32_t>(k);
        u -= p[k];
        return u <= 0;
    });
    return lastPositive < 0 ? 0 : lastPositive;
}

}  // namespace teglo::TokenSampler
