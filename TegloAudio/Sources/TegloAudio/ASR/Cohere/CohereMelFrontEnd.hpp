#pragma once
// The Cohere recogniser's own log-mel front end: pre-emphasis, centred zero-padded frames under
// a Hann window, the real transform's magnitudes, Slaney mel filters, a guarded natural log and
// per-bin mean and variance normalisation over the frames that carry audio.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "TegloPlatform/Accelerate/DFT.hpp"

namespace teglo {

class CohereMelFrontEnd {
public:
    struct Config {
        int64_t sampleRate = 16000;
        int64_t winLength = 400;
        int64_t hopLength = 160;
        int64_t nMels = 128;
        float fMin = 0.0f;
        float fMax = 8000.0f;
        float preemph = 0.97f;
        float magPower = 2.0f;
        float logZeroGuard = 5.960464477539063e-08f;
        float cmvnEpsilon = 1e-5f;
    };

    struct Output {
        /// nMels rows of one value per frame.
        std::vector<std::vector<float>> mel;
        int64_t validFrames = 0;
    };

    /// std::invalid_argument for a hop below 1, a window below 2 samples, or a transform length
    /// the FFT cannot take.
    explicit CohereMelFrontEnd(Config config);

    const Config& config() const { return config_; }
    int64_t nFFT() const { return nFFT_; }

    Output compute(std::span<const float> audio) const;
    int64_t validFrameCount(int64_t samples) const { return std::max<int64_t>(0, samples) / config_.hopLength; }

    /// The rows brought to `fixedFrames` columns (cut or zero-padded) and min(fixedFrames, validFrames).
    static std::pair<std::vector<std::vector<float>>, int64_t> padOrTruncate(std::vector<std::vector<float>> mel, int64_t validFrames,
                                                                            int64_t fixedFrames);
    /// nMels rows of nFFT / 2 + 1 area-normalised triangle weights on the Slaney mel scale.
    static std::vector<std::vector<float>> slaneyMelFilter(int64_t sampleRate, int64_t nFFT, int64_t nMels, float fMin, float fMax);
    static float hertzToMel(float hertz);
    static float melToHertz(float mel);

private:
    Config config_;
    int64_t nFFT_ = 1;
    std::vector<float> paddedWindow_;
    std::vector<std::vector<float>> melFilter_;
    std::unique_ptr<RealDFTSetup> fftSetup_;
};

}  // namespace teglo
