#include "TegloAudio/TTS/Kestrin/Pipeline/KestrinSynthesizer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinConstants.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinError.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo::KestrinSynthesizer {

namespace K = KestrinConstants;

namespace {

constexpr int64_t minTokens = 3;
constexpr int64_t maxTokens = 512;
/// One unit below the single-precision value nearest 2 pi.
const float twoPiBelow = std::bit_cast<float>(uint32_t{0x40C90FDA});

/// The speed as the message shows it: shortest round-trip digits, with ".0" on whole numbers.
std::string describeSpeed(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[48];
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    std::string out = text;
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

template <class T>
std::shared_ptr<MLMultiArray> multiArray(const std::vector<T>& values, std::vector<int64_t> shape) {
    constexpr auto type = std::is_same_v<T, int32_t> ? MLMultiArrayDataType::int32 : MLMultiArrayDataType::float32;
    auto array = MLMultiArray::make(std::move(shape), type);
    std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(T));
    return array;
}

std::shared_ptr<MLFeatureProvider> predict(const MLModel& model, const MLArrayMap& inputs) {
    try {
        MLDictionaryFeatureProvider provider(inputs);
        return model.prediction(provider);
    } catch (const daxel::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw KestrinError::predictionFailed(error.what());
    }
}

std::vector<float> readChannelsByTime(const MLFeatureProvider& output, const std::string& name, int64_t channels,
                                      int64_t time) {
    const auto value = output.featureValue(name);
    const auto array = value ? value->multiArrayValue() : nullptr;
    if (!array) throw KestrinError::predictionFailed("missing output '" + name + "'");
    if (array->dataType() != MLMultiArrayDataType::float32)
        throw KestrinError::predictionFailed("output '" + name + "' is not float32");
    const auto& shape = array->shape();
    int64_t product = 1;
    for (int64_t dimension : shape) product *= dimension;
    if (shape.empty() || shape.back() != time || product != channels * time)
        throw KestrinError::predictionFailed("output '" + name + "' has shape " + describeShape(shape) + ", expected " +
                                             std::to_string(channels) + "\u00D7" + std::to_string(time));
    const auto& strides = array->strides();
    const int64_t s1 = strides.back();
    const int64_t s2 = strides.size() >= 2 ? strides[strides.size() - 2] : 0;
    const auto* data = static_cast<const float*>(array->dataPointer());
    std::vector<float> out(static_cast<std::size_t>(channels * time));
    for (int64_t c = 0; c < channels; ++c)
        for (int64_t t = 0; t < time; ++t) out[static_cast<std::size_t>(c * time + t)] = data[c * s2 + t * s1];
    return out;
}

/// A duration that is not finite has no frame count; one whose count alone passes the limit
/// makes the chunk too long whatever the others are.
void refuseUnusableDurations(const std::vector<float>& durations, float speed) {
    for (std::size_t k = 0; k < durations.size(); ++k) {
        const float frames = durations[k] / speed;
        if (!std::isfinite(durations[k]) || std::isnan(frames))
            throw KestrinError::predictionFailed("duration of token " + std::to_string(k) + " is not finite");
        if (std::rint(frames) > static_cast<float>(K::maxFrames)) {
            double total = 0;
            for (float d : durations) total += std::max(1.0, static_cast<double>(std::rint(d / speed)));
            // A total past 64 bits is reported as the largest one.
            throw KestrinError::durationOverflow(total < 0x1p63 ? static_cast<int64_t>(total)
                                                                : std::numeric_limits<int64_t>::max(),
                                                 K::maxFrames);
        }
    }
}

}  // namespace

std::vector<int64_t> frameCounts(const std::vector<float>& durations, float speed) {
    std::vector<int64_t> counts;
    counts.reserve(durations.size());
    constexpr float ceiling = 2147483648.0f;  // 2^31
    for (float duration : durations) {
        const float rounded = std::rint(duration / speed);
        if (!(rounded >= 1)) counts.push_back(1);
        else if (rounded >= ceiling) counts.push_back(std::numeric_limits<int32_t>::max());
        else counts.push_back(static_cast<int64_t>(rounded));
    }
    return counts;
}

std::vector<float> expand(const std::vector<float>& values, int64_t channels, const std::vector<int64_t>& counts) {
    const auto n = static_cast<int64_t>(counts.size());
    int64_t total = 0;
    for (int64_t count : counts) total += count;
    std::vector<float> out(static_cast<std::size_t>(channels * total));
    float* into = out.data();
    for (int64_t c = 0; c < channels; ++c) {
        const float* row = values.data() + c * n;
        for (int64_t k = 0; k < n; ++k) into = std::fill_n(into, counts[static_cast<std::size_t>(k)], row[k]);
    }
    return out;
}

std::vector<float> noise(uint64_t seed, int64_t count) {
    SplitMix64 generator(seed == 0 ? 0x9E3779B97F4A7C15ULL : seed);
    const auto uniform = [&generator] { return static_cast<float>((generator.next() >> 40) + 1) * 0x1.0p-24f; };
    std::vector<float> out(static_cast<std::size_t>(std::max<int64_t>(count, 0)));
    for (std::size_t i = 0; i < out.size(); i += 2) {
        const float u1 = uniform();
        const float u2 = uniform();
        const float r = std::sqrt(-2.0f * std::log(u1));
        const float theta = u2 * twoPiBelow;
        out[i] = r * std::cos(theta);
        if (i + 1 < out.size()) out[i + 1] = r * std::sin(theta);
    }
    return out;
}

std::vector<float> synthesize(const std::vector<int32_t>& inputIds, float speed, uint64_t noiseSeed, const MLModel& text,
                              const MLModel& acoustic) {
    const auto n = static_cast<int64_t>(inputIds.size());
    if (n < minTokens || n > maxTokens)
        throw KestrinError::inputProcessingFailed("token count " + std::to_string(n) + " out of range (" +
                                                  std::to_string(minTokens) + "..." + std::to_string(maxTokens) + ")");
    if (!(speed > 0)) throw KestrinError::inputProcessingFailed("speed must be > 0, got " + describeSpeed(speed));

    const auto textOut = predict(text, {{"input_ids", multiArray(inputIds, {1, n})}});
    const auto durations = readChannelsByTime(*textOut, "duration", 1, n);
    const auto prosody = readChannelsByTime(*textOut, "d", K::prosodyChannels, n);
    const auto tokens = readChannelsByTime(*textOut, "asr_tok", K::textChannels, n);

    refuseUnusableDurations(durations, speed);
    const auto counts = frameCounts(durations, speed);
    int64_t frames = 0;
    for (int64_t count : counts) frames += count;
    if (frames > K::maxFrames) throw KestrinError::durationOverflow(frames, K::maxFrames);

    const int64_t samples = frames * K::samplesPerFrame;
    const auto acousticOut =
        predict(acoustic, {{"en", multiArray(expand(prosody, K::prosodyChannels, counts), {1, K::prosodyChannels, frames})},
                           {"asr", multiArray(expand(tokens, K::textChannels, counts), {1, K::textChannels, frames})},
                           {"noise", multiArray(noise(noiseSeed, samples), {1, 1, samples})}});
    return readChannelsByTime(*acousticOut, "audio", 1, samples);
}

}  // namespace teglo::KestrinSynthesizer
