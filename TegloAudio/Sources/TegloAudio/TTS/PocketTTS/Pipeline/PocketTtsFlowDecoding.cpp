#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsFlowDecoding.hpp"

#include <bit>
#include <cmath>

#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"

namespace teglo::PocketTtsSynthesizer {

namespace {

uint64_t rotl(uint64_t v, int k) { return (v << k) | (v >> (64 - k)); }

std::shared_ptr<MLMultiArray> floatArray(const std::vector<int64_t>& shape, const std::vector<float>& values) {
    auto array = MLMultiArray::make(shape, MLMultiArrayDataType::float32);
    std::copy(values.begin(), values.end(), static_cast<float*>(array->dataPointer()));
    return array;
}

}  // namespace

SeededRNG::SeededRNG(uint64_t seed) {
    SplitMix64 mix(seed);
    for (auto& word : state) word = mix.next();
}

uint64_t SeededRNG::next() {
    auto& [s0, s1, s2, s3] = state;
    const uint64_t result = rotl(s1 * 5, 7) * 9;
    const uint64_t t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = rotl(s3, 45);
    return result;
}

std::vector<float> frameNoise(float temperature, SeededRNG& rng) {
    // A negative temperature has no square root: every value would be NaN.
    if (!(temperature >= 0)) throw PocketTTSError::processingFailed("PocketTTS temperature must not be negative");
    const float scale = std::sqrt(temperature);
    std::vector<float> noise(static_cast<std::size_t>(PocketTtsConstants::latentDim));
    for (auto& value : noise) value = scale * gaussian(rng);
    return noise;
}

std::vector<float> leadingFloats(const MLMultiArray& array, int64_t count, const std::string& what) {
    if (array.count() < count)
        throw PocketTTSError::processingFailed(what + " has " + std::to_string(array.count()) + " values, expected at least " +
                                               std::to_string(count));
    std::vector<float> values(static_cast<std::size_t>(count));
    if (array.dataType() == MLMultiArrayDataType::float32 && array.isContiguous()) {
        std::copy_n(static_cast<const float*>(array.dataPointer()), count, values.begin());
        return values;
    }
    for (int64_t i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(array[i]);
    return values;
}

std::vector<float> flowDecode(const MLMultiArray& transformerOut, float temperature, const MLModel& model, SeededRNG& rng) {
    const auto noise = frameNoise(temperature, rng);
    const auto flat = floatArray({1, PocketTtsConstants::transformerDim},
                                 leadingFloats(transformerOut, PocketTtsConstants::transformerDim, "flowlm_step transformer output"));
    const auto latentInit = floatArray({1, PocketTtsConstants::latentDim}, noise);
    const auto outputs = model.prediction(MLDictionaryFeatureProvider(MLArrayMap{{"transformer_out", flat}, {"latent_init", latentInit}}));
    const auto names = outputs->featureNames();
    const std::string name = names.count("latent_final") ? "latent_final" : names.empty() ? "" : *names.begin();
    const auto latent = outputs->multiArray(name);
    if (!latent) throw PocketTTSError::processingFailed("Missing fused flow decoder latent_final output");
    return leadingFloats(*latent, PocketTtsConstants::latentDim, "Flow decoder output " + name);
}

}  // namespace teglo::PocketTtsSynthesizer
