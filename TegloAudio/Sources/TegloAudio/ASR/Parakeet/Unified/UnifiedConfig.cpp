#include "TegloAudio/ASR/Parakeet/Unified/UnifiedConfig.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace teglo {

namespace {

int64_t unifiedChecked(bool overflowed, int64_t value) {
    if (overflowed) throw std::invalid_argument("UnifiedConfig: a derived value overflows");
    return value;
}

int64_t unifiedAdd(int64_t a, int64_t b) {
    int64_t out = 0;
    const bool overflowed = __builtin_add_overflow(a, b, &out);
    return unifiedChecked(overflowed, out);
}

int64_t unifiedMultiply(int64_t a, int64_t b) {
    int64_t out = 0;
    const bool overflowed = __builtin_mul_overflow(a, b, &out);
    return unifiedChecked(overflowed, out);
}

}  // namespace

UnifiedConfig::UnifiedConfig(int64_t leftFrames, int64_t chunkFrames, int64_t rightFrames, int64_t sampleRate, int64_t frameSamples,
                             int64_t melFeatures, int64_t decoderLayers, int64_t decoderHidden, int64_t blankIdx,
                             int64_t maxSymbolsPerFrame)
    : leftFrames(leftFrames),
      chunkFrames(chunkFrames),
      rightFrames(rightFrames),
      sampleRate(sampleRate),
      frameSamples(frameSamples),
      melFeatures(melFeatures),
      decoderLayers(decoderLayers),
      decoderHidden(decoderHidden),
      blankIdx(blankIdx),
      maxSymbolsPerFrame(maxSymbolsPerFrame) {
    if (sampleRate <= 0) throw std::invalid_argument("UnifiedConfig: the sample rate must be above 0");
    unifiedMultiply(unifiedAdd(unifiedAdd(leftFrames, chunkFrames), rightFrames), frameSamples);
    unifiedMultiply(chunkFrames, frameSamples);
    unifiedMultiply(rightFrames, frameSamples);
    unifiedMultiply(unifiedMultiply(unifiedAdd(chunkFrames, rightFrames), frameSamples), 1000);
}

std::string UnifiedConfig::contextSuffix() const {
    return std::to_string(leftFrames) + "_" + std::to_string(chunkFrames) + "_" + std::to_string(rightFrames);
}

// MARK: - Mel front end

UnifiedMelExtractor::UnifiedMelExtractor(std::shared_ptr<AudioMelSpectrogram> mel, int64_t nMels, int64_t hopLength,
                                         int64_t windowSamples, int64_t totalFrames)
    : mel(std::move(mel)), nMels(nMels), hopLength(hopLength), windowSamples(windowSamples), totalFrames(totalFrames) {
    if (!this->mel) throw std::invalid_argument("UnifiedMelExtractor: no spectrogram");
    if (hopLength < 1) throw std::invalid_argument("UnifiedMelExtractor: the hop length must be at least 1");
    if (nMels < 1 || totalFrames < 1) throw std::invalid_argument("UnifiedMelExtractor: a window needs at least one frame and one bin");
    unifiedMultiply(nMels, totalFrames);
}

UnifiedMelExtractor UnifiedMelExtractor::forWindow(const UnifiedConfig& config, int64_t windowSamples) {
    auto spectrogram = std::make_shared<AudioMelSpectrogram>(16000, static_cast<int>(config.melFeatures), 512, 160, 400,
                                                             AudioMelSpectrogram::defaultPreemph, 1, 5.9604645e-8f,
                                                             AudioMelSpectrogram::LogFloorMode::additive, false);
    return UnifiedMelExtractor(std::move(spectrogram), config.melFeatures, 160, windowSamples, windowSamples / 160 + 1);
}

std::pair<std::shared_ptr<MLMultiArray>, std::shared_ptr<MLMultiArray>> UnifiedMelExtractor::features(std::span<const float> window,
                                                                                                        int64_t validCount) const {
    AudioMelSpectrogram::Flat flat =
        mel->computeFlatTransposed(window, 0, AudioMelSpectrogram::PaddingMode::center, static_cast<int>(totalFrames));
    std::vector<float>& values = flat.mel;
    values.resize(static_cast<size_t>(nMels * totalFrames), 0.0f);
    const int64_t validFrames = std::clamp<int64_t>(validCount / hopLength, 0, totalFrames);

    if (validFrames < 1) {
        std::fill(values.begin(), values.end(), 0.0f);
    } else {
        const auto bins = static_cast<size_t>(nMels);
        std::vector<float> mean(bins, 0.0f), scale(bins, 0.0f);
        for (int64_t t = 0; t < validFrames; ++t)
            for (size_t m = 0; m < bins; ++m) mean[m] += values[static_cast<size_t>(t) * bins + m];
        for (float& value : mean) value /= static_cast<float>(validFrames);
        for (int64_t t = 0; t < validFrames; ++t)
            for (size_t m = 0; m < bins; ++m) {
                const float deviation = values[static_cast<size_t>(t) * bins + m] - mean[m];
                scale[m] += deviation * deviation;
            }
        const float divisor = validFrames > 1 ? static_cast<float>(validFrames - 1) : 1.0f;
        for (float& value : scale) value = std::sqrt(value / divisor) + 1e-5f;
        for (int64_t t = 0; t < validFrames; ++t)
            for (size_t m = 0; m < bins; ++m) {
                float& value = values[static_cast<size_t>(t) * bins + m];
                value = (value - mean[m]) / scale[m];
            }
        std::fill(values.begin() + static_cast<std::ptrdiff_t>(validFrames * nMels), values.end(), 0.0f);
    }

    auto melArray = MLMultiArray::make({1, nMels, totalFrames}, MLMultiArrayDataType::float32);
    auto* destination = static_cast<float*>(melArray->dataPointer());
    for (int64_t t = 0; t < totalFrames; ++t)
        for (int64_t m = 0; m < nMels; ++m) destination[m * totalFrames + t] = values[static_cast<size_t>(t * nMels + m)];
    auto length = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    static_cast<int32_t*>(length->dataPointer())[0] = static_cast<int32_t>(validFrames);
    return {std::move(melArray), std::move(length)};
}

// MARK: - Input providers

std::optional<MLFeatureValue> UnifiedEncoderFeatureProvider::featureValue(std::string_view name) const {
    return MLFeatureValue(name.size() == 3 ? mel_ : melLength_);
}

std::optional<MLFeatureValue> UnifiedDecoderFeatureProvider::featureValue(std::string_view name) const {
    if (name.size() == 7) return MLFeatureValue(targets_);
    if (name.size() == 4) return MLFeatureValue(name.front() == 'h' ? hIn_ : cIn_);
    return MLFeatureValue(targetLength_);
}

std::optional<MLFeatureValue> UnifiedJointDecisionFeatureProvider::featureValue(std::string_view name) const {
    return MLFeatureValue(!name.empty() && name.front() == 'e' ? encoderStep_ : decoderStep_);
}

// MARK: - Loading

namespace UnifiedModelLoading {

MLModelConfiguration encoderConfiguration(UnifiedEncoderPrecision precision, const MLModelConfiguration& requested) {
    if (precision != UnifiedEncoderPrecision::int8 || requested.computeUnits != MLComputeUnits::all) return requested;
    MLModelConfiguration configuration;
    configuration.computeUnits = MLComputeUnits::cpuAndNeuralEngine;
    return configuration;
}

MLModelConfiguration cpuOnly() {
    MLModelConfiguration configuration;
    configuration.computeUnits = MLComputeUnits::cpuOnly;
    return configuration;
}

std::shared_ptr<MLModel> loadEncoder(const std::filesystem::path& bundle, UnifiedEncoderPrecision precision,
                                     const MLModelConfiguration& requested, const AppLogger& logger) {
    try {
        return MLModel::load(bundle, encoderConfiguration(precision, requested));
    } catch (const std::exception& error) {
        if (precision == UnifiedEncoderPrecision::int8)
            logger.error(std::string("int8 unified encoder failed to load. On some A-series chips (A16 verified) it cannot build an "
                                     "execution plan on any compute unit even from an intact download \u2014 retry with "
                                     "encoderPrecision: .fp16. Underlying error: ") +
                         error.what());
        throw;
    }
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace UnifiedModelLoading

}  // namespace teglo
