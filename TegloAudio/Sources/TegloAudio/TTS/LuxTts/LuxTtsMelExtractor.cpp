#include "TegloAudio/TTS/LuxTts/LuxTtsMelExtractor.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "TegloAudio/TTS/LuxTts/LuxTtsConstants.hpp"
#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace teglo {

namespace {

/// Computed once per process and copied into every extractor.
const std::pair<std::vector<float>, std::vector<float>>& sharedTables() {
    static const std::pair<std::vector<float>, std::vector<float>> tables{
        LuxTtsMelExtractor::periodicHannWindow(LuxTtsConstants::nFFT),
        LuxTtsMelExtractor::htkMelFilterbank(LuxTtsConstants::nFFT, LuxTtsConstants::nMels,
                                             LuxTtsConstants::melSampleRate)};
    return tables;
}

}  // namespace

std::vector<float> LuxTtsMelExtractor::periodicHannWindow(int64_t length) {
    const float twoPi = std::bit_cast<float>(uint32_t{0x40C90FDA});
    std::vector<float> window(static_cast<std::size_t>(length));
    for (int64_t i = 0; i < length; ++i)
        window[static_cast<std::size_t>(i)] =
            0.5f * (1.0f - std::cos(static_cast<float>(i) * twoPi / static_cast<float>(length)));
    return window;
}

std::vector<float> LuxTtsMelExtractor::htkMelFilterbank(int64_t nFFT, int64_t nMels, int64_t sampleRate) {
    const auto mel = [](double f) { return 2595.0 * std::log10(1.0 + f / 700.0); };
    const auto hertz = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
    const double nyquist = static_cast<double>(sampleRate) / 2.0;
    const double melMax = mel(nyquist);
    std::vector<double> points(static_cast<std::size_t>(nMels + 2));
    for (int64_t j = 0; j < nMels + 2; ++j)
        points[static_cast<std::size_t>(j)] = hertz(melMax * static_cast<double>(j) / static_cast<double>(nMels + 1));
    const int64_t bins = nFFT / 2 + 1;
    std::vector<float> weights(static_cast<std::size_t>(nMels * bins));
    for (int64_t b = 0; b < nMels; ++b) {
        const double low = points[static_cast<std::size_t>(b)], centre = points[static_cast<std::size_t>(b + 1)],
                     high = points[static_cast<std::size_t>(b + 2)];
        for (int64_t k = 0; k < bins; ++k) {
            const double f = nyquist * static_cast<double>(k) / static_cast<double>(bins - 1);
            const double w = std::max(0.0, std::min((f - low) / (centre - low), (high - f) / (high - centre)));
            weights[static_cast<std::size_t>(b * bins + k)] = static_cast<float>(w);
        }
    }
    return weights;
}

LuxTtsMelExtractor::LuxTtsMelExtractor()
    : hannWindow_(sharedTables().first),
      melFilterbankFlat_(sharedTables().second),
      fftSetup_(DFTSetup::makeForward(static_cast<std::size_t>(LuxTtsConstants::nFFT))) {}

std::vector<std::vector<float>> LuxTtsMelExtractor::extract(const std::vector<float>& audio) {
    const auto n = static_cast<int64_t>(audio.size());
    std::vector<std::vector<float>> frames;
    if (n == 0 || n < hop / 2 || !fftSetup_) return frames;

    const int64_t half = nFFT / 2;
    std::vector<float> padded(static_cast<std::size_t>(n + nFFT));
    for (int64_t k = 0; k < half; ++k)
        padded[static_cast<std::size_t>(k)] = audio[static_cast<std::size_t>(std::min(n - 1, half - k))];
    std::copy(audio.begin(), audio.end(), padded.begin() + half);
    for (int64_t j = 0; j < half; ++j)
        padded[static_cast<std::size_t>(n + half + j)] = audio[static_cast<std::size_t>(std::max<int64_t>(0, n - 2 - j))];

    const auto length = static_cast<std::size_t>(nFFT);
    const auto bins = static_cast<std::size_t>(nFFT / 2 + 1);
    std::vector<float> windowed(length), zeros(length, 0.0f), re(length), im(length), magnitude(bins);
    DFTSetup::Scratch scratch;
    const int64_t count = frameCount(n);
    frames.reserve(static_cast<std::size_t>(count));
    for (int64_t t = 0; t < count; ++t) {
        vector::multiply(padded.data() + t * hop, hannWindow_.data(), windowed.data(), length);
        fftSetup_->execute(windowed.data(), zeros.data(), re.data(), im.data(), scratch);
        vector::square(re.data(), re.data(), bins);
        vector::square(im.data(), im.data(), bins);
        vector::add(re.data(), im.data(), magnitude.data(), bins);
        for (auto& value : magnitude) value = std::sqrt(value);
        std::vector<float> frame(static_cast<std::size_t>(nMels));
        vector::matrixVector(melFilterbankFlat_.data(), static_cast<std::size_t>(nMels), bins, magnitude.data(),
                             frame.data());
        for (auto& value : frame) value = std::log(std::max(value, LuxTtsConstants::logMelFloor));
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace teglo
