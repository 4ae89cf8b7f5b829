#include "TegloAudio/TTS/NeuTts/NeuTtsSynthesizer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "TegloAudio/TTS/NeuTts/NeuTtsConstants.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsPrompt.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

using NeuTtsClock = std::chrono::steady_clock;
using NeuTtsError = NeuTtsSynthesizer::SynthesisError;

double neuTtsSecondsSince(NeuTtsClock::time_point start) { return std::chrono::duration<double>(NeuTtsClock::now() - start).count(); }

int32_t* neuTtsInts(MLMultiArray& array) { return static_cast<int32_t*>(array.dataPointer()); }

struct DescribeSynthesisError {
    std::string operator()(const NeuTtsError::MissingOutput& c) const {
        return "Model output '" + c.name + "' missing or has unexpected type";
    }
    std::string operator()(const NeuTtsError::NoSpeechGenerated&) const { return "The language model produced no speech tokens"; }
    std::string operator()(const NeuTtsError::InvalidTopK& c) const {
        return "Top-k must be at least 1, got " + std::to_string(c.k);
    }
};

/// One layer after another of a prefill cache, as half-precision values.
void copyNeuTtsLayerAsHalf(const MLMultiArray& cache, int64_t layer, uint16_t* destination) {
    const auto start = static_cast<std::size_t>(layer * NeuTtsConstants::layerElements);
    const auto n = static_cast<std::size_t>(NeuTtsConstants::layerElements);
    if (cache.dataType() == MLMultiArrayDataType::float16) {
        std::memcpy(destination, static_cast<const uint16_t*>(cache.dataPointer()) + start, n * sizeof(uint16_t));
    } else {
        vector::convertToHalf(static_cast<const float*>(cache.dataPointer()) + start, destination, n);
    }
}

void checkNeuTtsCache(const MLMultiArray& cache, const char* name) {
    const bool readable = (cache.dataType() == MLMultiArrayDataType::float32 || cache.dataType() == MLMultiArrayDataType::float16) && cache.isContiguous();
    if (!readable || cache.count() < NeuTtsConstants::layerCount * NeuTtsConstants::layerElements) throw NeuTtsError::missingOutput(name);
}

}  // namespace

NeuTtsSynthesizer::SynthesisError::SynthesisError(Case value) : DescribedError(std::move(value), DescribeSynthesisError{}) {}

std::vector<float> NeuTtsSynthesizer::floatBuffer(const MLMultiArray& array) {
    const MLMultiArrayDataType type = array.dataType();
    if (type != MLMultiArrayDataType::float16 && type != MLMultiArrayDataType::float32)
        throw NeuTtsError::missingOutput("unexpected dataType " + std::to_string(rawValue(type)));
    std::vector<float> out(static_cast<std::size_t>(array.count()));
    if (out.empty()) return out;
    if (!array.isContiguous()) {
        for (int64_t i = 0; i < array.count(); ++i) out[static_cast<std::size_t>(i)] = static_cast<float>(array[i]);
    } else if (type == MLMultiArrayDataType::float16) {
        vector::convertFromHalf(static_cast<const uint16_t*>(array.dataPointer()), out.data(), out.size());
    } else {
        std::memcpy(out.data(), array.dataPointer(), out.size() * sizeof(float));
    }
    return out;
}

void NeuTtsSynthesizer::seedState(MLState& state, const MLMultiArray& kvK, const MLMultiArray& kvV) {
    checkNeuTtsCache(kvK, "kv_k");
    checkNeuTtsCache(kvV, "kv_v");
    for (int64_t layer = 0; layer < NeuTtsConstants::layerCount; ++layer) {
        for (const auto& [prefix, cache] : {std::pair{"kv_k_", &kvK}, std::pair{"kv_v_", &kvV}}) {
            const std::string name = prefix + std::to_string(layer);
            const auto buffer = state.tensor(name);
            if (!buffer || buffer->dataType() != MLMultiArrayDataType::float16 || !buffer->isContiguous() ||
                buffer->count() != NeuTtsConstants::layerElements)
                throw NeuTtsError::missingOutput(name);
            copyNeuTtsLayerAsHalf(*cache, layer, static_cast<uint16_t*>(buffer->dataPointer()));
        }
    }
}

int32_t NeuTtsSynthesizer::sampleTopK(std::span<const float> logits, int64_t k, float temperature,
                                      std::optional<int32_t> excluding, SplitMix64& rng) {
    if (k < 1) throw NeuTtsError::invalidTopK(k);
    const auto slots = static_cast<std::size_t>(k);
    thread_local std::vector<int32_t> ids;
    thread_local std::vector<float> values;
    ids.assign(slots, -1);
    values.assign(slots, -std::numeric_limits<float>::infinity());
    std::size_t m = 0;
    for (std::size_t i = 0; i < logits.size(); ++i) {
        const float v = logits[i];
        if (!(v > values[m]) || (excluding && static_cast<int64_t>(i) == *excluding)) continue;
        values[m] = v;
        ids[m] = static_cast<int32_t>(i);
        m = 0;
        for (std::size_t j = 1; j < slots; ++j)
            if (values[j] < values[m]) m = j;
    }
    const float max = *std::max_element(values.begin(), values.end());
    const float inverse = 1.0f / (temperature <= 0.000001f ? 0.000001f : temperature);
    float sum = 0;
    for (auto& value : values) sum += (value = std::exp((value - max) * inverse));
    if (!(sum > 0)) return ids[0];
    for (auto& weight : values) weight /= sum;
    float u = rng.nextUnitFloat();
    for (std::size_t j = 0; j < slots; ++j)
        if ((u -= values[j]) <= 0) return ids[j];
    // A draw that outlasts the weights by rounding takes the last slot that holds a logit.
    for (std::size_t j = slots; j-- > 0;)
        if (ids[j] >= 0) return ids[j];
    return ids[slots - 1];
}

NeuTtsSynthesizer::Generation NeuTtsSynthesizer::generate(std::span<const int32_t> prompt, int32_t endToken, int64_t topK,
                                                          float temperature, uint64_t seed,
                                                          PredictionIsolation& isolation) const {
    const auto p = static_cast<int64_t>(prompt.size());
    Generation generation;

    auto inputIds = MLMultiArray::make({1, NeuTtsConstants::prefillLength}, MLMultiArrayDataType::int32);
    std::copy(prompt.begin(), prompt.end(), neuTtsInts(*inputIds));
    auto inputLen = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    neuTtsInts(*inputLen)[0] = static_cast<int32_t>(p);
    const MLDictionaryFeatureProvider prefillInputs(MLArrayMap{{"input_ids", inputIds}, {"input_len", inputLen}});
    auto start = NeuTtsClock::now();
    const auto prefillOut = isolation.predicting([&] { return models.prefill->prediction(prefillInputs); });
    const auto logitsArray = prefillOut->multiArray("logits_last");
    const auto kvK = prefillOut->multiArray("kv_k");
    const auto kvV = prefillOut->multiArray("kv_v");
    if (!logitsArray || !kvK || !kvV) throw NeuTtsError::missingOutput("logits_last/kv_k/kv_v");
    auto logits = floatBuffer(*logitsArray);
    generation.prefillSeconds = neuTtsSecondsSince(start);

    const auto state = models.decode->makeState();
    seedState(*state, *kvK, *kvV);

    start = NeuTtsClock::now();
    SplitMix64 rng(seed);
    auto token = MLMultiArray::make({1, 1}, MLMultiArrayDataType::int32);
    auto curLen = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    const MLDictionaryFeatureProvider decodeInputs(MLArrayMap{{"input_ids", token}, {"cur_len", curLen}});
    for (int64_t pos = p; pos < NeuTtsConstants::maxContext - 1;) {
        const bool early = static_cast<int64_t>(generation.tokens.size()) < NeuTtsConstants::minNewTokens;
        const int32_t drawn = sampleTopK(logits, topK, temperature, early ? std::optional(endToken) : std::nullopt, rng);
        generation.tokens.push_back(drawn);
        if (drawn == endToken) break;
        neuTtsInts(*token)[0] = drawn;
        neuTtsInts(*curLen)[0] = static_cast<int32_t>(pos);
        const auto out = isolation.predicting([&] { return models.decode->prediction(decodeInputs, *state); });
        const auto stepLogits = out->multiArray("logits");
        if (!stepLogits) throw NeuTtsError::missingOutput("logits");
        logits = floatBuffer(*stepLogits);
        ++pos;
    }
    generation.decodeSeconds = neuTtsSecondsSince(start);
    return generation;
}

std::vector<float> NeuTtsSynthesizer::decodeCodes(std::span<const int32_t> codes, PredictionIsolation& isolation) const {
    const auto n = std::min<std::size_t>(codes.size(), static_cast<std::size_t>(NeuTtsConstants::maxCodecCodes));
    auto array = MLMultiArray::make({1, static_cast<int64_t>(n)}, MLMultiArrayDataType::int32);
    std::copy_n(codes.begin(), n, neuTtsInts(*array));
    const MLDictionaryFeatureProvider inputs(MLArrayMap{{"codes", array}});
    const auto out = isolation.predicting([&] { return models.codec->prediction(inputs); });
    const auto audio = out->multiArray("audio");
    if (!audio) throw NeuTtsError::missingOutput("audio");
    return floatBuffer(*audio);
}

NeuTtsSynthesizer::Result NeuTtsSynthesizer::synthesize(std::string_view text, std::string_view speaker,
                                                        std::string_view emotion, float temperature, int64_t topK,
                                                        uint64_t seed, daxel::FifoMutex* mutex) const {
    PredictionIsolation isolation(mutex);
    if (std::find(NeuTtsConstants::speakers.begin(), NeuTtsConstants::speakers.end(), speaker) == NeuTtsConstants::speakers.end())
        throw NeuTtsPrompt::PromptError::unknownSpeaker(std::string(speaker));
    if (topK < 1) throw NeuTtsError::invalidTopK(topK);
    const auto reference = daxel::decodeFromString<NeuTtsPrompt::SpeakerReference>(
        FileManager::contents(models.repoDir / ("samples/" + std::string(speaker) + ".json")));
    const auto& tokenizer = *models.tokenizer;
    const auto prompt = NeuTtsPrompt::buildIds(tokenizer, text, reference, emotion);
    const auto endToken = static_cast<int32_t>(NeuTtsPrompt::special(tokenizer, "<|SPEECH_GENERATION_END|>"));

    const auto generation = generate(prompt, endToken, topK, temperature, seed, isolation);
    Result result;
    result.prefillSeconds = generation.prefillSeconds;
    result.decodeSeconds = generation.decodeSeconds;
    result.generatedTokenCount = static_cast<int64_t>(generation.tokens.size());
    const auto codes = NeuTtsPrompt::extractCodes(tokenizer, generation.tokens);
    if (codes.empty()) throw NeuTtsError::noSpeechGenerated();
    result.codeCount = static_cast<int64_t>(codes.size());
    const auto start = NeuTtsClock::now();
    result.samples = decodeCodes(codes, isolation);
    result.codecSeconds = neuTtsSecondsSince(start);
    return result;
}

}  // namespace teglo
