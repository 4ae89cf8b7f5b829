#pragma once
// Log-mel spectrogram features of mono float samples: Hann-windowed frames, the power spectrum
// of a real-input DFT, a Slaney-scale mel filterbank (summed over each band's non-zero bins only) with Slaney area normalisation, and a natural
// logarithm guarded by a floor. Three layouts: a batch of one [1][mels][frames], band-major
// flat and frame-major flat.
//
// The flat operations write the instance's scratch buffers: one instance must not run them on
// two threads at once. `compute` only reads the instance.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "TegloPlatform/Accelerate/DFT.hpp"

namespace teglo {

class AudioMelSpectrogram {
public:
    enum class PaddingMode { center, prePadded };
    enum class LogFloorMode { additive, clamped };

    static constexpr float defaultPreemph = 0.97f;

    struct Batch {
        std::vector<std::vector<std::vector<float>>> mel;
        int melLength = 0;
    };
    struct Flat {
        std::vector<float> mel;
        int melLength = 0;
        int numFrames = 0;
    };

    explicit AudioMelSpectrogram(int sampleRate = 16000, int nMels = 128, int nFFT = 512, int hopLength = 160,
                                 int winLength = 400, float preemph = defaultPreemph, int padTo = 1,
                                 float logFloor = 5.9604645e-8f, LogFloorMode logFloorMode = LogFloorMode::additive,
                                 bool windowPeriodic = false);
    ~AudioMelSpectrogram();
    AudioMelSpectrogram(const AudioMelSpectrogram&) = delete;
    AudioMelSpectrogram& operator=(const AudioMelSpectrogram&) = delete;

    int nFFT() const { return nFFT_; }
    int hopLength() const { return hopLength_; }
    int winLength() const { return winLength_; }
    float preemph() const { return preemph_; }

    /// No padding, no pre-emphasis: frames start every hop with the window at the frame's start.
    Batch compute(std::span<const float> audio) const;
    /// Centre padding and pre-emphasis, band-major: mel[m × numFrames + t].
    Flat computeFlat(std::span<const float> audio, float lastAudioSample = 0);
    /// Frame-major: mel[t × nMels + m]; with `expectedFrameCount` exactly that many frames.
    Flat computeFlatTransposed(std::span<const float> audio, float lastAudioSample = 0,
                               PaddingMode paddingMode = PaddingMode::center,
                               std::optional<int> expectedFrameCount = std::nullopt);

    const std::vector<float>& getHannWindow() const { return hannWindow_; }
    const std::vector<std::vector<float>>& getFilterbank() const { return melFilterbank_; }

    // The feature definitions, for anyone checking them.
    static std::vector<float> hannWindow(int length, bool periodic);
    static float hzToMel(float hz);
    static float melToHz(float mel);
    static std::vector<std::vector<float>> melFilterbank(int nFFT, int nMels, int sampleRate, float fMin, float fMax);

private:
    float compress(float energy) const;
    /// Pre-emphasis into `padded` from position `pad`.
    void preEmphasise(std::span<const float> audio, float last, std::vector<float>& padded, size_t pad) const;
    /// Windows frame t of `padded` into `frame_` and leaves its mel energies in `energies`.
    void frameEnergies(const std::vector<float>& padded, int t, std::vector<float>& energies);
    /// The power spectrum of a windowed frame of `nFFT_` samples, and its mel energies.
    void bandEnergies(const float* frame, float* power, float* energies, DFTSetup::Scratch& scratch) const;
    /// The flat features of both layouts: frame-major, or band-major when `frameMajor` is false.
    Flat flatFeatures(std::span<const float> audio, float lastAudioSample, PaddingMode paddingMode,
                      std::optional<int> expectedFrameCount, bool frameMajor);

    int sampleRate_, nFFT_, hopLength_, winLength_;
    float fMin_, fMax_, preemph_, logFloor_;
    LogFloorMode logFloorMode_;
    int nMels_, padTo_;
    bool windowPeriodic_;
    std::vector<float> hannWindow_;
    std::vector<std::vector<float>> melFilterbank_;
    /// Each band's first and past-the-last non-zero bin.
    std::vector<std::pair<size_t, size_t>> bandBins_;
    std::vector<float> melFilterbankFlat_;
    std::unique_ptr<RealDFTSetup> fftSetup_;
    std::vector<float> powerSpectrum_, frame_;
    DFTSetup::Scratch scratch_;
};

}  // namespace teglo
