#pragma once
// The draw of one audio frame's latent: the seeded generator (xoshiro256** seeded by
// SplitMix64), uniform and Gaussian numbers taken from it in a fixed order, and the one call of
// the fused flow decoder per frame. A seed reproduces the same noise on every run.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::PocketTtsSynthesizer {

struct SeededRNG {
    std::array<uint64_t, 4> state{};

    /// The state is the first four outputs of SplitMix64 started at the seed.
    explicit SeededRNG(uint64_t seed);
    uint64_t next();
};

/// Lemire's nearly divisionless draw below `bound` from the low 32 bits of each value.
template <class Generator>
uint32_t uniformBelow(Generator& generator, uint32_t bound) {
    uint64_t m = static_cast<uint64_t>(static_cast<uint32_t>(generator.next())) * bound;
    if (static_cast<uint32_t>(m) < bound) {
        const uint32_t threshold = static_cast<uint32_t>(0u - bound) % bound;
        while (static_cast<uint32_t>(m) < threshold)
            m = static_cast<uint64_t>(static_cast<uint32_t>(generator.next())) * bound;
    }
    return static_cast<uint32_t>(m >> 32);
}

/// Uniform in 0...1, both ends included: an integer below 2^24 + 1, times 2^-24.
template <class Generator>
float uniformUnitFloat(Generator& generator) {
    return static_cast<float>(uniformBelow(generator, (1u << 24) + 1)) * 0x1p-24f;
}

/// One standard normal value from u1 (never 0) and u2: the cosine half of Box–Muller.
template <class Generator>
float gaussian(Generator& generator) {
    const float u1 = uniformUnitFloat(generator) + 0x1p-149f;
    const float u2 = uniformUnitFloat(generator);
    constexpr float twoPi = 6.283185f;  // 0x40C90FDA
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(twoPi * u2);
}

/// 32 noise values of variance `temperature`; processingFailed for a negative temperature.
std::vector<float> frameNoise(float temperature, SeededRNG& rng);

/// The first `count` values of `array`, read through its strides as float16 or float32;
/// processingFailed naming `what` when it holds fewer.
std::vector<float> leadingFloats(const MLMultiArray& array, int64_t count, const std::string& what);

/// One frame's latent: the noise drawn first, then the fused decoder run on the transformer
/// output and the noise; the first 32 values of "latent_final" (or of its only output).
std::vector<float> flowDecode(const MLMultiArray& transformerOut, float temperature, const MLModel& model, SeededRNG& rng);

}  // namespace teglo::PocketTtsSynthesizer
