#pragma once
// The starting noise of the latent denoiser and its mask: standard normal values by the
// Box–Muller rule over the frames each duration needs, zero past each item's own length.

#include <cstdint>
#include <functional>
#include <vector>

namespace teglo::Supertonic3LatentSampler {

/// Uniform values in [0, 1).
using RandomSource = std::function<float()>;

/// Draws from the system's random generator.
float systemRandom();

struct Dims {
    int64_t bsz = 0;
    int64_t channels = 0;
    int64_t length = 0;
    bool operator==(const Dims&) const = default;
};

struct NoisyLatent {
    /// bsz × channels × length values, batch then channel then frame.
    std::vector<float> noisyLatent;
    /// bsz × length values.
    std::vector<float> latentMask;
    Dims dims;
};

/// Frames of `duration` seconds: ceil(samples / frame size), samples truncated in 32-bit float;
/// none for a negative duration. The duration must be finite and its samples within 64 bits.
int64_t frameCount(float duration, int64_t sampleRate, int64_t frameSize);

NoisyLatent sampleNoisyLatent(const std::vector<float>& durations, int64_t sampleRate, int64_t baseChunkSize,
                              int64_t chunkCompress, int64_t latentDim, const RandomSource& rng = systemRandom);

/// For item i, entries i × maxLen + f are 1.0 for f below min(lengths[i], maxLen), else 0.0.
std::vector<float> mask(const std::vector<int64_t>& lengths, int64_t maxLen);

}  // namespace teglo::Supertonic3LatentSampler
