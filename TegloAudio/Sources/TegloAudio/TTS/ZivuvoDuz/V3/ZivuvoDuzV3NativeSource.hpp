#pragma once
// The harmonic excitation of the v3 decoder, computed on the processor: nine harmonics of an F0
// curve (300 samples per frame at 24 kHz) mixed by a linear layer and a tanh, then a fixed
// 20-tap, hop-5 transform into 11 magnitude and 11 phase rows. The mix weights and the two
// transform bases come from "native-source.json" of the fast folder. Deterministic: the same
// curve always gives the same excitation.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace teglo {

class ZivuvoDuzV3NativeSource {
public:
    struct Parameters {
        /// Weight of harmonic h at index h - 1.
        std::vector<float> linearWeights;
        float linearBias = 0;
        /// 11 bins of 20 taps each, row-major.
        std::vector<float> realBasis;
        std::vector<float> imagBasis;
    };

    static constexpr int64_t samplesPerFrame = 300;
    static constexpr int64_t maxFrames = 4000;
    static constexpr int64_t harmonics = 9;
    static constexpr int64_t bins = 11;
    static constexpr int64_t taps = 20;
    static constexpr int64_t hop = 5;
    static constexpr int64_t padding = 10;
    /// Magnitude rows, then phase rows.
    static constexpr int64_t rows = 2 * bins;

    /// Reads "linear_weights" (9), "linear_bias", "real_basis" and "imag_basis" (220 each).
    /// Read and decoding errors pass on; wrong counts or a non-finite value throw
    /// ZivuvoDuzV3Error::InvalidInput "Invalid native source parameters".
    explicit ZivuvoDuzV3NativeSource(const std::filesystem::path& parametersURL);
    /// The same checks on parameters already in hand.
    explicit ZivuvoDuzV3NativeSource(Parameters parameters);

    const Parameters& parameters() const noexcept { return parameters_; }

    /// 300 samples per F0 value. Throws InvalidInput "Expected 1...4000 finite F0 frames".
    std::vector<float> waveform(std::span<const float> f0) const;
    /// 22 rows of N / 5 + 1 values: 11 magnitudes, then 11 phases. Throws InvalidInput
    /// "Expected finite nonempty waveform".
    std::vector<float> spectrum(std::span<const float> waveform) const;

    /// Frames of the spectrum of N samples.
    static int64_t spectrumFrames(int64_t samples) { return samples / hop + 1; }

private:
    Parameters parameters_;
};

}  // namespace teglo
