#pragma once
// The reference-style engine's seeded Gaussian noise and the Karras noise-level schedule of its
// diffusion sampler.

#include <cstdint>
#include <vector>

namespace teglo {

/// Standard normal values from a SplitMix64 stream; copying the value copies the stream position.
struct StyleTTS2NoiseSource {
    uint64_t state = 0;

    /// A seed of 0 starts from 0xDEADBEEFCAFEBABE instead.
    explicit StyleTTS2NoiseSource(uint64_t seed) noexcept;

    /// One value from two generator steps: the cosine branch of Box–Muller in double precision,
    /// rounded to single precision. A uniform of 0 counts as the smallest normal double.
    float nextGaussian() noexcept;
    /// `count` values one after another; a negative count is refused with `invalidTensorShape`.
    std::vector<float> nextGaussianArray(int64_t count);
};

namespace StyleTTS2DiffusionSchedule {
/// numSteps + 1 levels falling from sigmaMax to sigmaMin on the rho-th power curve, then 0.
/// Fewer than two steps are refused with `invalidTensorShape`.
std::vector<double> karrasSigmas(int64_t numSteps, double sigmaMin, double sigmaMax, double rho);
}  // namespace StyleTTS2DiffusionSchedule

}  // namespace teglo
