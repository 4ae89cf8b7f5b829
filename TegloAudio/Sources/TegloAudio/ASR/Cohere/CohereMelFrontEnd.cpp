#include "TegloAudio/ASR/Cohere/CohereMelFrontEnd.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>

namespace teglo {

namespace {

constexpr float cohereLogStep = 0.068751775f;
constexpr float cohereLinearStep = 66.666664f;

}  // namespace

float CohereMelFrontEnd::hertzToMel(float hertz) {
    if (hertz >= 1000.0f) return 15.0f + std::log(hertz / 1000.0f) / cohereLogStep;
    return hertz / cohereLinearStep;
}

float CohereMelFrontEnd::melToHertz(float mel) {
    if (mel >= 15.0f) return 1000.0f * std::exp((mel - 15.0f) * cohereLogStep);
    return cohereLinearStep * mel;
}

std::vector<std::vector<float>> CohereMelFrontEnd::slaneyMelFilter(int64_t sampleRate, int64_t nFFT, int64_t nMels, float fMin, float fMax) {
    const int64_t bins = nFFT / 2 + 1;
    std::vector<float> frequencies(static_cast<size_t>(bins));
    for (int64_t k = 0; k < bins; ++k)
        frequencies[static_cast<size_t>(k)] = static_cast<float>(sampleRate) * static_cast<float>(k) / static_cast<float>(nFFT);
    const float melLow = hertzToMel(fMin);
    const float melHigh = hertzToMel(fMax);
    std::vector<float> edges(static_cast<size_t>(std::max<int64_t>(nMels, 0) + 2));
    for (size_t j = 0; j < edges.size(); ++j)
        edges[j] = melToHertz(melLow + static_cast<float>(j) * (melHigh - melLow) / static_cast<float>(nMels + 1));
    std::vector<std::vector<float>> filters(static_cast<size_t>(std::max<int64_t>(nMels, 0)), std::vector<float>(static_cast<size_t>(bins), 0.0f));
    for (size_t j = 0; j < filters.size(); ++j) {
        const float lower = edges[j];
        const float centre = edges[j + 1];
        const float upper = edges[j + 2];
        const float width = upper - lower;
        const float scale = width > 1e-10f ? 2.0f / width : 2e10f;
        for (int64_t k = 0; k < bins; ++k) {
            const float f = frequencies[static_cast<size_t>(k)];
            if (f < lower || f > upper) continue;
            const float weight = f <= centre ? (f - lower) / std::max(centre - lower, 1e-10f) : (upper - f) / std::max(upper - centre, 1e-10f);
            filters[j][static_cast<size_t>(k)] = weight * scale;
        }
    }
    return filters;
}

CohereMelFrontEnd::CohereMelFrontEnd(Config config) : config_(config) {
    if (config_.hopLength < 1) throw std::invalid_argument("Cohere mel front end needs a positive hop length, not " + std::to_string(config_.hopLength));
    if (config_.winLength < 2) throw std::invalid_argument("Cohere mel front end needs a window of at least 2 samples, not " + std::to_string(config_.winLength));
    nFFT_ = 1;
    while (nFFT_ < config_.winLength) nFFT_ *= 2;
    std::vector<float> window(static_cast<size_t>(config_.winLength));
    for (int64_t k = 0; k < config_.winLength; ++k)
        window[static_cast<size_t>(k)] =
            0.5f * (1.0f - std::cos(6.283185f * static_cast<float>(k) / static_cast<float>(config_.winLength - 1)));
    if (config_.winLength >= nFFT_) {
        paddedWindow_ = std::move(window);
    } else {
        paddedWindow_.assign(static_cast<size_t>(nFFT_), 0.0f);
        std::copy(window.begin(), window.end(), paddedWindow_.begin() + (nFFT_ - config_.winLength) / 2);
    }
    melFilter_ = slaneyMelFilter(config_.sampleRate, nFFT_, config_.nMels, config_.fMin, config_.fMax);
    fftSetup_ = RealDFTSetup::makeForward(static_cast<size_t>(nFFT_));
    if (!fftSetup_) throw std::invalid_argument("FFT setup failed for n=" + std::to_string(nFFT_));
}

CohereMelFrontEnd::Output CohereMelFrontEnd::compute(std::span<const float> audio) const {
    const auto n = static_cast<int64_t>(audio.size());
    const int64_t half = nFFT_ / 2;
    std::vector<float> padded(static_cast<size_t>(n + 2 * half), 0.0f);
    if (config_.preemph != 0.0f && n >= 2) {
        padded[static_cast<size_t>(half)] = audio[0];
        for (int64_t i = 1; i < n; ++i)
            padded[static_cast<size_t>(half + i)] = audio[static_cast<size_t>(i)] - config_.preemph * audio[static_cast<size_t>(i - 1)];
    } else {
        std::copy(audio.begin(), audio.end(), padded.begin() + half);
    }
    const int64_t frames = (static_cast<int64_t>(padded.size()) - nFFT_) / config_.hopLength + 1;
    const int64_t bins = half + 1;
    // Bin-major spectrum: every frame of bin 0, then bin 1, ...
    std::vector<float> spectrum(static_cast<size_t>(bins * frames));
    std::vector<float> frame(static_cast<size_t>(nFFT_));
    std::vector<std::complex<float>> transform(static_cast<size_t>(bins));
    DFTSetup::Scratch scratch;
    const bool power = config_.magPower == 2.0f;
    for (int64_t t = 0; t < frames; ++t) {
        const float* start = padded.data() + t * config_.hopLength;
        for (int64_t i = 0; i < nFFT_; ++i) frame[static_cast<size_t>(i)] = start[i] * paddedWindow_[static_cast<size_t>(i)];
        fftSetup_->execute(frame.data(), transform.data(), scratch);
        for (int64_t k = 0; k < bins; ++k) {
            const auto x = transform[static_cast<size_t>(k)];
            spectrum[static_cast<size_t>(k * frames + t)] = power ? std::norm(x) : std::pow(std::abs(x), config_.magPower);
        }
    }
    Output output;
    output.mel.assign(melFilter_.size(), std::vector<float>(static_cast<size_t>(frames), 0.0f));
    for (size_t m = 0; m < melFilter_.size(); ++m) {
        auto& row = output.mel[m];
        for (int64_t k = 0; k < bins; ++k) {
            const float weight = melFilter_[m][static_cast<size_t>(k)];
            if (weight == 0.0f) continue;
            const float* bin = spectrum.data() + k * frames;
            for (int64_t t = 0; t < frames; ++t) row[static_cast<size_t>(t)] += weight * bin[t];
        }
        for (auto& value : row) value = std::log(config_.logZeroGuard + value);
    }
    const int64_t valid = validFrameCount(n);
    output.validFrames = valid;
    const int64_t kept = std::min(valid, frames);
    for (auto& row : output.mel) {
        if (kept > 1) {
            double sum = 0;
            for (int64_t t = 0; t < kept; ++t) sum += row[static_cast<size_t>(t)];
            const float mean = static_cast<float>(sum / static_cast<double>(kept));
            double squares = 0;
            for (int64_t t = 0; t < kept; ++t) {
                const double d = row[static_cast<size_t>(t)] - mean;
                squares += d * d;
            }
            float deviation = static_cast<float>(std::sqrt(squares / static_cast<double>(kept - 1)));
            if (!std::isfinite(deviation)) deviation = 0.0f;
            for (int64_t t = 0; t < kept; ++t) row[static_cast<size_t>(t)] = (row[static_cast<size_t>(t)] - mean) / (deviation + config_.cmvnEpsilon);
        }
        std::fill(row.begin() + kept, row.end(), 0.0f);
    }
    return output;
}

std::pair<std::vector<std::vector<float>>, int64_t> CohereMelFrontEnd::padOrTruncate(std::vector<std::vector<float>> mel, int64_t validFrames,
                                                                                       int64_t fixedFrames) {
    if (mel.empty()) return {std::move(mel), 0};
    const int64_t featureLength = std::min(fixedFrames, validFrames);
    const auto width = static_cast<int64_t>(mel.front().size());
    if (width != fixedFrames)
        for (auto& row : mel) row.resize(static_cast<size_t>(fixedFrames), 0.0f);
    return {std::move(mel), featureLength};
}

}  // namespace teglo
