#include "TegloAudio/TTS/StyleTTS2/Pipeline/Preprocess/StyleTTS2MelExtractor.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace teglo {

StyleTTS2MelExtractor::StyleTTS2MelExtractor(int64_t nFFT, int64_t winLength, int64_t hopLength, int64_t nMels,
                                             int64_t filterSampleRate, float mean, float std, float logEpsilon)
    : nFFT_(nFFT), winLength_(winLength), hopLength_(hopLength), nMels_(nMels), mean_(mean), std_(std),
      logEps_(logEpsilon), nFreqBins_(nFFT / 2 + 1) {
    if (nFFT <= 0 || winLength <= 0 || winLength > nFFT || hopLength < 1 || nMels < 1)
        throw std::invalid_argument("StyleTTS2MelExtractor: window, hop or band count outside the transform");
    fftSetup_ = RealDFTSetup::makeForward(static_cast<size_t>(nFFT));
    if (!fftSetup_) throw std::invalid_argument("StyleTTS2MelExtractor: no transform of length " + std::to_string(nFFT));
    window_ = hannWindowPadded(nFFT, winLength);
    melFilterbankFlat_ = htkMelFilterbank(filterSampleRate, nMels, nFFT);
}

StyleTTS2MelExtractor StyleTTS2MelExtractor::engineDefault() {
    namespace K = StyleTTS2Constants;
    return StyleTTS2MelExtractor(K::melNFFT, K::melWinLength, K::melHopLength, K::melNMels, K::melFilterSampleRate,
                                 K::melLogMean, K::melLogStd, K::melLogEpsilon);
}

std::vector<float> StyleTTS2MelExtractor::hannWindowPadded(int64_t nFFT, int64_t winLength) {
    std::vector<float> window(static_cast<size_t>(nFFT), 0.0f);
    const int64_t offset = (nFFT - winLength) / 2;
    for (int64_t i = 0; i < winLength; ++i)
        window[static_cast<size_t>(offset + i)] =
            0.5f * (1.0f - std::cos(static_cast<float>(i) * 6.283185f / static_cast<float>(winLength)));
    return window;
}

std::vector<float> StyleTTS2MelExtractor::htkMelFilterbank(int64_t sampleRate, int64_t nMels, int64_t nFFT) {
    const int64_t bins = nFFT / 2 + 1;
    auto mel = [](double f) { return 2595.0 * std::log10(1.0 + f / 700.0); };
    auto hz = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
    const double melMin = mel(0.0);
    const double melMax = mel(static_cast<double>(sampleRate) * 0.5);
    std::vector<double> points(static_cast<size_t>(nMels + 2));
    for (int64_t i = 0; i < nMels + 2; ++i)
        points[static_cast<size_t>(i)] = hz(melMin + (melMax - melMin) * (static_cast<double>(i) / static_cast<double>(nMels + 1)));
    std::vector<float> bank(static_cast<size_t>(nMels * bins), 0.0f);
    const double binHz = static_cast<double>(sampleRate) / static_cast<double>(nFFT);
    for (int64_t band = 0; band < nMels; ++band) {
        const double left = points[static_cast<size_t>(band)];
        const double centre = points[static_cast<size_t>(band + 1)];
        const double right = points[static_cast<size_t>(band + 2)];
        for (int64_t j = 0; j < bins; ++j) {
            const double f = static_cast<double>(j) * binHz;
            if (f < left || f > right) continue;
            double weight;
            if (f <= centre) weight = centre - left > 0 ? (f - left) / (centre - left) : 0.0;
            else weight = right - centre > 0 ? (right - f) / (right - centre) : 0.0;
            bank[static_cast<size_t>(band * bins + j)] = static_cast<float>(std::max(0.0, weight));
        }
    }
    return bank;
}

std::vector<float> StyleTTS2MelExtractor::reflectPad(const std::vector<float>& x, int64_t p) {
    if (p <= 0) return x;
    const auto n = static_cast<int64_t>(x.size());
    if (n == 0) return std::vector<float>(static_cast<size_t>(2 * p), 0.0f);
    std::vector<float> out(static_cast<size_t>(n + 2 * p));
    for (int64_t t = 0; t < p; ++t) out[static_cast<size_t>(t)] = x[static_cast<size_t>(std::min(n - 1, p - t))];
    std::copy(x.begin(), x.end(), out.begin() + p);
    for (int64_t m = 0; m < p; ++m)
        out[static_cast<size_t>(p + n + m)] = x[static_cast<size_t>(std::max<int64_t>(0, n - 2 - m))];
    return out;
}

StyleTTS2MelExtractor::Result StyleTTS2MelExtractor::compute(const std::vector<float>& audio) const {
    const auto padded = reflectPad(audio, nFFT_ / 2);
    Result result;
    if (static_cast<int64_t>(padded.size()) < nFFT_) return result;
    const int64_t frames = (static_cast<int64_t>(padded.size()) - nFFT_) / hopLength_ + 1;
    result.frames = frames;
    result.mel.resize(static_cast<size_t>(nMels_ * frames));
    std::vector<float> frame(static_cast<size_t>(nFFT_));
    std::vector<float> power(static_cast<size_t>(nFreqBins_));
    std::vector<float> energies(static_cast<size_t>(nMels_));
    DFTSetup::Scratch scratch;
    for (int64_t j = 0; j < frames; ++j) {
        vector::multiply(padded.data() + j * hopLength_, window_.data(), frame.data(), frame.size());
        fftSetup_->powerSpectrum(frame.data(), power.data(), scratch);
        vector::matrixVector(melFilterbankFlat_.data(), static_cast<size_t>(nMels_), static_cast<size_t>(nFreqBins_),
                             power.data(), energies.data());
        for (int64_t k = 0; k < nMels_; ++k)
            result.mel[static_cast<size_t>(k * frames + j)] = (std::log(logEps_ + energies[static_cast<size_t>(k)]) - mean_) / std_;
    }
    return result;
}

}  // namespace teglo
