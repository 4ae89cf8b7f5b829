#pragma once
// The log-mel frames of a LuxTTS voice prompt: 24 kHz mono samples, reflection-padded, cut into
// Hann-windowed 1024-sample frames every 256 samples, each frame's DFT magnitudes summed through
// 100 HTK mel triangles, floored at 1e-7 and taken to the natural logarithm.

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloPlatform/Accelerate/DFT.hpp"

namespace teglo {

class LuxTtsMelExtractor {
public:
    LuxTtsMelExtractor();
    LuxTtsMelExtractor(const LuxTtsMelExtractor&) = delete;
    LuxTtsMelExtractor& operator=(const LuxTtsMelExtractor&) = delete;

    /// The frames `extract` gives for this many samples: (sampleCount + 128) / 256, rounded down.
    static int64_t frameCount(int64_t sampleCount) { return (sampleCount + 128) / 256; }
    /// Frames in time order, each of 100 values in mel-band order; none under 128 samples.
    std::vector<std::vector<float>> extract(const std::vector<float>& audio);

    /// w[i] = 0.5 (1 - cos(i × 6.283185 / length)) in single precision, 6.283185 being the float
    /// one unit below the float nearest 2π: the periodic window, w[0] = 0.
    static std::vector<float> periodicHannWindow(int64_t length);
    /// nMels rows of nFFT/2 + 1 bin weights: unnormalised HTK mel triangles between 0 Hz and half
    /// the rate, worked out in double precision.
    static std::vector<float> htkMelFilterbank(int64_t nFFT, int64_t nMels, int64_t sampleRate);

    const int64_t nFFT = 1024;
    const int64_t hop = 256;
    const int64_t nMels = 100;
    const int64_t sampleRate = 24000;

private:
    std::vector<float> hannWindow_;
    std::vector<float> melFilterbankFlat_;
    std::unique_ptr<DFTSetup> fftSetup_;
};

}  // namespace teglo
