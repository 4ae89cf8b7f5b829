#include "TegloAudio/TTS/Morvane/Pipeline/MorvaneSynthesizer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "TegloAudio/TTS/Morvane/MorvaneConstants.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneError.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2GlueOps.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace K = MorvaneConstants;

namespace morvane_synthesizer {

std::shared_ptr<MLFeatureProvider> predict(const MLModel& model, const MLArrayMap& inputs) {
    try {
        return model.prediction(MLDictionaryFeatureProvider(inputs));
    } catch (...) {
        throw MorvaneError::predictionFailed(localizedDescription(std::current_exception()));
    }
}

std::vector<float> floats(const MLFeatureProvider& provider, const std::string& name) {
    const auto value = provider.featureValue(name);
    const auto array = value ? value->multiArrayValue() : nullptr;
    if (!array) throw MorvaneError::predictionFailed("missing output '" + name + "'");
    if (array->dataType() == MLMultiArrayDataType::int32)
        throw MorvaneError::predictionFailed("unsupported dtype for '" + name + "'");
    return StyleTTS2MultiArray::extractFloats(*array);
}

/// An encoder output that holds fewer values than the contract asks is refused.
void requireAtLeast(const std::vector<float>& values, int64_t count, const char* name) {
    if (static_cast<int64_t>(values.size()) < count)
        throw MorvaneError::predictionFailed("output '" + std::string(name) + "' has " + std::to_string(values.size()) +
                                             " values, expected at least " + std::to_string(count));
}

}  // namespace morvane_synthesizer

MorvaneSynthesizer::NoiseStream::NoiseStream(uint64_t seed) noexcept : generator_(seed == 0 ? 0x9E3779B97F4A7C15ULL : seed) {}

float MorvaneSynthesizer::NoiseStream::nextUniform() noexcept {
    return static_cast<float>((generator_.next() >> 40) + 1) * 0x1.0p-24f;
}

float MorvaneSynthesizer::NoiseStream::next() noexcept {
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    const float u1 = nextUniform();
    const float u2 = nextUniform();
    const float r = std::sqrt(-2.0f * std::log(u1));
    const float theta = 6.283185f * u2;
    spare_ = r * std::sin(theta);
    hasSpare_ = true;
    return r * std::cos(theta);
}

MorvaneSynthesizer::MorvaneSynthesizer(std::shared_ptr<MorvaneModelStore> store, MorvaneVariant variant)
    : store_(std::move(store)), variant_(variant) {}

std::vector<int64_t> MorvaneSynthesizer::durations(const std::vector<float>& logw, int64_t n, float speed) {
    std::vector<int64_t> out(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const float d = std::ceil((1.0f / speed) * std::exp(logw[static_cast<size_t>(i)]));
        // Far past any bucket (or not a number): no frame count can be made of it.
        if (!(d <= 1e15f)) throw MorvaneError::durationOverflow(std::numeric_limits<int64_t>::max(), K::maxFrames);
        out[static_cast<size_t>(i)] = d < 0 ? 0 : static_cast<int64_t>(d);
    }
    return out;
}

void MorvaneSynthesizer::edgeFade(std::vector<float>& samples) {
    const auto length = static_cast<int64_t>(samples.size());
    if (length < 2) return;
    const auto fadeSamples = static_cast<int64_t>(K::edgeFadeMs * static_cast<double>(K::sampleRate) / 1000.0);
    const int64_t fade = std::min(length / 2, fadeSamples);
    for (int64_t k = 0; k < fade; ++k) {
        const float gain = static_cast<float>(k) / static_cast<float>(fade);
        samples[static_cast<size_t>(k)] *= gain;
        samples[static_cast<size_t>(length - 1 - k)] *= gain;
    }
}

std::vector<float> MorvaneSynthesizer::synthesize(const std::vector<int32_t>& tokens, float noiseScale, float speed,
                                                  uint64_t noiseSeed) const {
    using namespace morvane_synthesizer;
    const auto n = static_cast<int64_t>(tokens.size());
    if (n == 0 || n > K::encoderTokens)
        throw MorvaneError::inputProcessingFailed("token count " + std::to_string(n) + " out of range (1..." +
                                                  std::to_string(K::encoderTokens) + ")");
    if (!std::isfinite(speed) || speed == 0.0f)
        throw MorvaneError::inputProcessingFailed("speed " + std::to_string(speed) + " is not a finite, non-zero number");
    std::vector<int32_t> ids(tokens);
    ids.resize(static_cast<size_t>(K::encoderTokens), 0);
    std::vector<float> mask(static_cast<size_t>(K::encoderTokens), 0.0f);
    std::fill_n(mask.begin(), n, 1.0f);
    const MLArrayMap encoderInputs{{"tokens", StyleTTS2MultiArray::makeInt32(ids, {1, K::encoderTokens})},
                                   {"x_mask", StyleTTS2MultiArray::makeFloat32(mask, {1, 1, K::encoderTokens})}};

    const auto encoder = store_->encoder();
    const auto encoded = predict(*encoder, encoderInputs);
    const auto mP = floats(*encoded, "m_p");
    const auto logsP = floats(*encoded, "logs_p");
    const auto logw = floats(*encoded, "logw");
    const int64_t channels = K::interChannels(variant_);
    requireAtLeast(mP, channels * K::encoderTokens, "m_p");
    requireAtLeast(logsP, channels * K::encoderTokens, "logs_p");
    requireAtLeast(logw, n, "logw");

    const auto frames = durations(logw, n, speed);
    int64_t total = 0;
    for (int64_t d : frames) total += d;
    if (total < 1) throw MorvaneError::inputProcessingFailed("predicted zero total duration");
    if (total > K::maxFrames) throw MorvaneError::durationOverflow(total, K::maxFrames);

    const auto [model, bucket] = store_->synthesizer(total);
    std::vector<float> latent(static_cast<size_t>(channels * bucket), 0.0f);
    NoiseStream noise(noiseSeed);
    int64_t f = 0;
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t repeat = 0; repeat < frames[static_cast<size_t>(i)]; ++repeat, ++f) {
            for (int64_t c = 0; c < channels; ++c) {
                const auto prior = static_cast<size_t>(c * K::encoderTokens + i);
                latent[static_cast<size_t>(c * bucket + f)] = mP[prior] + noiseScale * (noise.next() * std::exp(logsP[prior]));
            }
        }
    }
    std::vector<float> frameMask(static_cast<size_t>(bucket), 0.0f);
    std::fill_n(frameMask.begin(), total, 1.0f);
    const auto decoded = predict(*model, {{"z_p", StyleTTS2MultiArray::makeFloat32(latent, {1, channels, bucket})},
                                          {"y_mask", StyleTTS2MultiArray::makeFloat32(frameMask, {1, 1, bucket})}});
    auto samples = floats(*decoded, "audio");
    const auto kept = static_cast<size_t>(total * K::hopLength);
    if (samples.size() > kept) samples.resize(kept);
    edgeFade(samples);
    for (float& sample : samples) sample = std::isnan(sample) ? -1.0f : std::clamp(sample, -1.0f, 1.0f);
    return samples;
}

}  // namespace teglo
