#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxSynthesizer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxAlignmentAnalyzer.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxFlowStages.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxMLSupport.hpp"
#include "TegloAudio/TTS/Shared/TokenSampler.hpp"

namespace teglo {

namespace {

namespace C = ChatterboxConstants;
using DT = MLMultiArrayDataType;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void addRows(float* destination, const float* a, const float* b, int64_t width) {
    for (int64_t i = 0; i < width; ++i) destination[i] = a[i] + b[i];
}

float* floats(MLMultiArray& array) { return static_cast<float*>(array.dataPointer()); }

}  // namespace

int32_t ChatterboxSynthesizer::sample(std::vector<float>& logits, const std::vector<int32_t>& generated, float temperature,
                                      float repetitionPenalty, float minP, float topP, SplitMix64& rng) {
    TokenSampler::applyRepetitionPenalty(logits, generated, repetitionPenalty);
    TokenSampler::applyTemperature(logits, temperature);
    // The probabilities live in a buffer kept per thread: a decode step allocates nothing here.
    thread_local std::vector<float> probabilities;
    probabilities.resize(logits.size());
    TokenSampler::softmax(logits, probabilities);
    TokenSampler::applyMinP(probabilities, minP);
    TokenSampler::applyTopP(probabilities, topP);
    return TokenSampler::draw(probabilities, rng);
}

std::vector<float> ChatterboxSynthesizer::guide(const std::vector<float>& logits, float cfgWeight) {
    const auto n = static_cast<std::size_t>(C::outputVocabSize);
    std::vector<float> guided(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float cond = logits[i];
        guided[i] = cond + cfgWeight * (cond - logits[n + i]);
    }
    return guided;
}

std::shared_ptr<MLMultiArray> ChatterboxSynthesizer::buildPrefillEmbeds(const std::vector<int32_t>& textIds) const {
    const auto& tables = *models.tables;
    const auto& voice = *models.voice;
    const int64_t width = C::hiddenSize;
    const int64_t c = voice.condEmb.rows;
    const auto t = static_cast<int64_t>(textIds.size());
    auto array = MLMultiArray::make({2, C::prefillLength, width}, DT::float32);
    float* rows[2] = {floats(*array), floats(*array) + C::prefillLength * width};
    std::vector<float> startOfSpeech(static_cast<std::size_t>(width));
    addRows(startOfSpeech.data(), tables.speechEmb.row(C::startSpeechToken), tables.speechPos.row(0), width);
    for (int b = 0; b < 2; ++b) {
        float* row = rows[b];
        for (int64_t p = 0; p < c; ++p) std::memcpy(row + p * width, voice.condEmb.row(p), sizeof(float) * width);
        for (int64_t j = 0; j < t; ++j) {
            float* at = row + (c + j) * width;
            if (b == 0) {
                addRows(at, tables.textEmb.row(textIds[static_cast<std::size_t>(j)]), tables.textPos.row(j), width);
            } else {
                std::memcpy(at, tables.textPos.row(j), sizeof(float) * width);
            }
        }
        for (int64_t p = c + t; p < c + t + 2; ++p) std::memcpy(row + p * width, startOfSpeech.data(), sizeof(float) * width);
    }
    return array;
}

void ChatterboxSynthesizer::seedState(MLState& state, const MLMultiArray& kvK, const MLMultiArray& kvV) const {
    ChatterboxMLSupport::seedState(state, kvK, kvV, C::layerCount, C::layerElements);
}

std::vector<std::vector<float>> ChatterboxSynthesizer::prefillAlignRows(const std::vector<float>& alignAttn,
                                                                        int64_t contextLen) {
    std::vector<std::vector<float>> rows(2, std::vector<float>(static_cast<std::size_t>(contextLen)));
    for (std::size_t q = 0; q < 2; ++q)
        for (std::size_t k = 0; k < static_cast<std::size_t>(contextLen); ++k)
            rows[q][k] = (alignAttn[q * 1024 + k] + alignAttn[2048 + q * 1024 + k] + alignAttn[4096 + q * 1024 + k]) / 3;
    return rows;
}

void ChatterboxSynthesizer::fillStepEmbeds(MLMultiArray& embeds, int32_t token, int64_t step) const {
    const auto& tables = *models.tables;
    float* row = floats(embeds);
    addRows(row, tables.speechEmb.row(token), tables.speechPos.row(step + 1), C::hiddenSize);
    std::memcpy(row + C::hiddenSize, row, sizeof(float) * C::hiddenSize);
}

std::vector<float> ChatterboxSynthesizer::decodeAlignRow(const std::vector<float>& alignAttn, int64_t contextLen) {
    std::vector<float> row(static_cast<std::size_t>(contextLen));
    for (std::size_t k = 0; k < row.size(); ++k) row[k] = (alignAttn[k] + alignAttn[1024 + k] + alignAttn[2048 + k]) / 3;
    return row;
}

ChatterboxSynthesizer::Generation ChatterboxSynthesizer::generate(const std::vector<int32_t>& textIds, const Sampling& sampling,
                                                                  SplitMix64& rng, ChatterboxIsolation& isolation) const {
    const int64_t c = models.voice->condEmb.rows;
    const auto t = static_cast<int64_t>(textIds.size());
    const int64_t l = c + t + 2;
    Generation generation;

    MLDictionaryFeatureProvider prefillInputs(MLArrayMap{{"inputs_embeds", buildPrefillEmbeds(textIds)}, {"input_len", ChatterboxMLSupport::int32Scalar(l)}});
    auto start = Clock::now();
    const auto prefillOut = isolation.predicting([&] { return models.prefill->prediction(prefillInputs); });
    const auto logitsArray = prefillOut->multiArray("logits");
    const auto alignArray = prefillOut->multiArray("align_attn");
    const auto kvK = prefillOut->multiArray("kv_k");
    const auto kvV = prefillOut->multiArray("kv_v");
    if (!logitsArray || !alignArray || !kvK || !kvV) throw ChatterboxError::processingFailed("prefill outputs missing");
    auto logits = ChatterboxMLSupport::checkedFloatBuffer(*logitsArray, "prefill", "logits", 2 * C::outputVocabSize);
    auto align = ChatterboxMLSupport::checkedFloatBuffer(*alignArray, "prefill", "align_attn", 3 * 2 * 1024);
    generation.prefillSeconds = secondsSince(start);

    const auto state = models.decode->makeState();
    seedState(*state, *kvK, *kvV);

    start = Clock::now();
    ChatterboxAlignmentAnalyzer analyzer(c, c + t, C::stopSpeechToken);
    std::vector<int32_t> generated{C::startSpeechToken};
    const int64_t budget = std::min<int64_t>(C::maxContext - 1 - l, C::maxNewTokens);

    const auto next = [&](std::vector<std::vector<float>> rows) {
        auto guided = guide(logits, sampling.cfgWeight);
        analyzer.step(guided, rows, generated.back());
        const int32_t token = sample(guided, generated, sampling.temperature, sampling.repetitionPenalty, sampling.minP,
                                     sampling.topP, rng);
        generated.push_back(token);
        return token;
    };

    int32_t token = next(prefillAlignRows(align, l));
    auto embeds = MLMultiArray::make({2, 1, C::hiddenSize}, DT::float32);
    auto curLen = ChatterboxMLSupport::int32Scalar(0);
    const MLDictionaryFeatureProvider decodeInputs(MLArrayMap{{"inputs_embeds", embeds}, {"cur_len", curLen}});
    for (int64_t s = 0;; ++s) {
        if (token == C::stopSpeechToken) break;
        if (token < C::speechVocabSize) generation.speechTokens.push_back(token);
        fillStepEmbeds(*embeds, token, s);
        static_cast<int32_t*>(curLen->dataPointer())[0] = static_cast<int32_t>(l + s);
        const auto out = isolation.predicting([&] { return models.decode->prediction(decodeInputs, *state); });
        const auto stepLogits = out->multiArray("logits");
        const auto stepAlign = out->multiArray("align_attn");
        if (!stepLogits || !stepAlign) throw ChatterboxError::processingFailed("decode outputs missing");
        if (s + 1 == budget) break;
        logits = ChatterboxMLSupport::checkedFloatBuffer(*stepLogits, "decode", "logits", 2 * C::outputVocabSize);
        align = ChatterboxMLSupport::checkedFloatBuffer(*stepAlign, "decode", "align_attn", 3 * 1024);
        token = next({decodeAlignRow(align, l + s + 1)});
    }
    generation.decodeSeconds = secondsSince(start);
    generation.sampledCount = static_cast<int64_t>(generated.size()) - 1;
    return generation;
}

std::shared_ptr<MLMultiArray> ChatterboxSynthesizer::runFlow(const std::vector<int32_t>& speechTokens, SplitMix64& rng,
                                                             ChatterboxIsolation& isolation) const {
    return ChatterboxFlowStages::runFlow(*models.flow, *models.voice, speechTokens, {C::flowTokenBucket, C::melFrameBucket}, rng,
                                         isolation);
}

std::vector<float> ChatterboxSynthesizer::runVocoder(const MLMultiArray& mel, int64_t melFrames, SplitMix64& rng,
                                                     ChatterboxIsolation& isolation) const {
    return ChatterboxFlowStages::runVocoder(*models.vocoder, *models.voice, mel, melFrames,
                                            {C::flowTokenBucket, C::melFrameBucket}, rng, isolation);
}

ChatterboxSynthesizer::Result ChatterboxSynthesizer::synthesize(std::string_view text, std::string_view language,
                                                                float cfgWeight, float temperature, float repetitionPenalty,
                                                                float minP, float topP, uint64_t seed,
                                                                daxel::FifoMutex* isolationLock) const {
    ChatterboxIsolation isolation(isolationLock);
    const std::string code = daxel::Text::lowercased(language);
    if (!C::supportedLanguages().contains(code)) throw ChatterboxError::unsupportedLanguage(code);
    const auto encoded = models.tokenizer->encode(ChatterboxTokenizer::puncNorm(text), code);
    std::vector<int32_t> textIds;
    textIds.reserve(encoded.size() + 2);
    textIds.push_back(C::startTextToken);
    for (int64_t id : encoded) textIds.push_back(static_cast<int32_t>(id));
    textIds.push_back(C::stopTextToken);
    const auto t = static_cast<int64_t>(textIds.size());
    const int64_t conditioning = models.voice->condEmb.rows;
    if (conditioning + t + 2 > C::prefillLength)
        throw ChatterboxError::textTooLong(t, C::prefillLength - 2 - conditioning);

    SplitMix64 rng(seed);
    const auto generation = generate(textIds, {cfgWeight, temperature, repetitionPenalty, minP, topP}, rng, isolation);
    if (generation.speechTokens.empty()) throw ChatterboxError::processingFailed("no speech tokens generated");
    const auto promptTokens = static_cast<int64_t>(models.voice->promptTokens.size());
    const auto speechTokens = static_cast<int64_t>(generation.speechTokens.size());
    if (promptTokens + speechTokens > C::flowTokenBucket)
        throw ChatterboxError::generationTooLong(speechTokens, C::flowTokenBucket - promptTokens);

    Result result;
    auto start = Clock::now();
    const auto mel = runFlow(generation.speechTokens, rng, isolation);
    result.flowSeconds = secondsSince(start);
    start = Clock::now();
    result.samples = runVocoder(*mel, 2 * speechTokens, rng, isolation);
    result.vocoderSeconds = secondsSince(start);
    result.speechTokenCount = speechTokens;
    result.prefillSeconds = generation.prefillSeconds;
    result.decodeSeconds = generation.decodeSeconds;
    result.generatedTokenCount = generation.sampledCount;
    return result;
}

}  // namespace teglo
