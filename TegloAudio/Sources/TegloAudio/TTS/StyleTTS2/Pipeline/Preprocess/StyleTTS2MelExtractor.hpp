#pragma once
// The normalised log-mel spectrogram of a reference recording, as the reference encoder reads
// it: reflect-padded frames under a centred periodic Hann window, an HTK mel filter bank without
// area normalisation, then (ln(eps + energy) - mean) / std. Built once, then only read.

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloPlatform/Accelerate/DFT.hpp"

namespace teglo {

class StyleTTS2MelExtractor {
public:
    struct Result {
        /// nMels × frames values, band 0's frames first.
        std::vector<float> mel;
        int64_t frames = 0;
    };

    /// A window longer than nFFT, a hop below 1 or an FFT size the transform has no set-up for
    /// is refused with std::invalid_argument.
    StyleTTS2MelExtractor(int64_t nFFT, int64_t winLength, int64_t hopLength, int64_t nMels, int64_t filterSampleRate,
                          float mean, float std, float logEpsilon);
    /// The engine's settings.
    static StyleTTS2MelExtractor engineDefault();

    Result compute(const std::vector<float>& audio) const;

    /// `nFFT` values: the periodic Hann window of `winLength` taps, centred.
    static std::vector<float> hannWindowPadded(int64_t nFFT, int64_t winLength);
    /// nMels rows of nFFT / 2 + 1 weights over 0 … sampleRate / 2.
    static std::vector<float> htkMelFilterbank(int64_t sampleRate, int64_t nMels, int64_t nFFT);
    /// x mirrored by p samples on each side, edges not repeated.
    static std::vector<float> reflectPad(const std::vector<float>& x, int64_t p);

private:
    int64_t nFFT_, winLength_, hopLength_, nMels_;
    float mean_, std_, logEps_;
    int64_t nFreqBins_;
    std::vector<float> window_;
    std::vector<float> melFilterbankFlat_;
    std::unique_ptr<RealDFTSetup> fftSetup_;
};

}  // namespace teglo
