#pragma once
// One chunk of Morvane token ids becomes 24 kHz samples: the encoder gives each token a Gaussian
// prior over the latent and a log-duration; the priors are repeated over each token's rounded
// frames and sampled with seeded noise, the smallest fitting frame bucket's synthesizer turns the
// latent into a waveform of 256 samples a frame, and a short fade at both ends and a clamp finish
// it. A plain value over the shared store; both predictions run outside the store's lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloAudio/TTS/Morvane/Assets/MorvaneModelStore.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneVariant.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"

namespace teglo {

class MorvaneSynthesizer {
public:
    /// Standard normal values in single precision from a SplitMix64 stream, drawn in Box–Muller
    /// pairs: the cosine value of a fresh pair, then its sine value.
    class NoiseStream {
    public:
        /// A seed of 0 starts from 0x9E3779B97F4A7C15 instead.
        explicit NoiseStream(uint64_t seed) noexcept;
        float next() noexcept;
        /// ((x >> 40) + 1) × 2^-24: above 0, at most 1.
        float nextUniform() noexcept;

    private:
        SplitMix64 generator_;
        float spare_ = 0;
        bool hasSpare_ = false;
    };

    MorvaneSynthesizer(std::shared_ptr<MorvaneModelStore> store, MorvaneVariant variant);

    /// 1 to 512 ids (else `inputProcessingFailed`); speed must be finite and not 0. Durations
    /// past the largest bucket, or not finite, are `durationOverflow`; encoder outputs shorter
    /// than their contract are `predictionFailed`.
    std::vector<float> synthesize(const std::vector<int32_t>& tokens, float noiseScale, float speed, uint64_t noiseSeed) const;

    /// Fades the first and last min(L / 2, 120) samples in linearly from 0.
    static void edgeFade(std::vector<float>& samples);
    /// Each token's frame count, ceil(exp(logw) / speed), 0 when negative.
    static std::vector<int64_t> durations(const std::vector<float>& logw, int64_t n, float speed);

    const std::shared_ptr<MorvaneModelStore>& store() const noexcept { return store_; }

private:
    std::shared_ptr<MorvaneModelStore> store_;
    MorvaneVariant variant_;
};

}  // namespace teglo
