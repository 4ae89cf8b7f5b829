#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoGeneration.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxMLSupport.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoConstants.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoSampling.hpp"

namespace teglo::ChatterboxNanoGeneration {

namespace {

namespace Nano = ChatterboxNanoConstants;
using NanoClock = std::chrono::steady_clock;

double nanoSecondsSince(NanoClock::time_point start) {
    return std::chrono::duration<double>(NanoClock::now() - start).count();
}

/// The 768 values of row `id` of `table`, refusing an id the table lacks.
const float* nanoRow(const ChatterboxTables::Table& table, int64_t id, const char* name) {
    if (id < 0 || id >= table.rows || table.cols != Nano::hiddenSize)
        throw ChatterboxError::processingFailed(std::string(name) + " has no row " + std::to_string(id));
    return table.row(id);
}

std::vector<float> nanoLogits(const MLMultiArray& array, const char* stage) {
    auto logits = ChatterboxMLSupport::floatBuffer(array);
    if (static_cast<int64_t>(logits.size()) != Nano::outputVocabSize)
        throw ChatterboxError::processingFailed(std::string(stage) + " logits hold " + std::to_string(logits.size()) +
                                                " values, not " + std::to_string(Nano::outputVocabSize));
    return logits;
}

}  // namespace

int64_t stepLimit(int64_t prefillRows) { return std::min<int64_t>(Nano::maxContext - 1 - prefillRows, Nano::maxNewTokens); }

std::shared_ptr<MLMultiArray> buildPrefillEmbeds(const ChatterboxTables::Nano& tables, const ChatterboxTables::Voice& voice,
                                                 std::span<const int32_t> textIds) {
    const int64_t width = Nano::hiddenSize;
    auto array = MLMultiArray::make({1, Nano::prefillLength, width}, MLMultiArrayDataType::float32);
    auto* rows = static_cast<float*>(array->dataPointer());
    const auto copy = [&](int64_t at, const float* row) { std::memcpy(rows + at * width, row, sizeof(float) * width); };
    const int64_t c = voice.condEmb.rows;
    for (int64_t p = 0; p < c; ++p) copy(p, nanoRow(voice.condEmb, p, "condEmb"));
    for (std::size_t j = 0; j < textIds.size(); ++j)
        copy(c + static_cast<int64_t>(j), nanoRow(tables.textEmb, textIds[j], "textEmb"));
    copy(c + static_cast<int64_t>(textIds.size()), nanoRow(tables.speechEmb, Nano::startSpeechToken, "speechEmb"));
    return array;
}

Result generate(const MLModel& prefill, const MLModel& decode, const ChatterboxTables::Nano& tables,
                const ChatterboxTables::Voice& voice, std::span<const int32_t> textIds, const Sampling& sampling,
                int64_t steps, int64_t budget, SplitMix64& rng, PredictionIsolation& isolation) {
    const int64_t p = voice.condEmb.rows + static_cast<int64_t>(textIds.size()) + 1;
    auto inputLen = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    static_cast<int32_t*>(inputLen->dataPointer())[0] = static_cast<int32_t>(p);
    const MLDictionaryFeatureProvider prefillInputs(
        MLArrayMap{{"inputs_embeds", buildPrefillEmbeds(tables, voice, textIds)}, {"input_len", inputLen}});
    Result result;
    auto start = NanoClock::now();
    const auto prefillOut = isolation.predicting([&] { return prefill.prediction(prefillInputs); });
    const auto logitsArray = prefillOut->multiArray("logits");
    const auto kvK = prefillOut->multiArray("kv_k");
    const auto kvV = prefillOut->multiArray("kv_v");
    if (!logitsArray || !kvK || !kvV) throw ChatterboxError::processingFailed("prefill outputs missing");
    result.prefillSeconds = nanoSecondsSince(start);

    const auto state = decode.makeState();
    ChatterboxMLSupport::seedState(*state, *kvK, *kvV, Nano::layerCount, Nano::layerElements);
    start = NanoClock::now();
    auto logits = nanoLogits(*logitsArray, "prefill");

    auto embeds = MLMultiArray::make({1, 1, Nano::hiddenSize}, MLMultiArrayDataType::float32);
    auto curLen = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    const MLDictionaryFeatureProvider decodeInputs(MLArrayMap{{"inputs_embeds", embeds}, {"cur_len", curLen}});
    const std::vector<int32_t> startHistory{Nano::startSpeechToken};
    std::vector<int32_t> history;
    while (true) {
        const int32_t token = ChatterboxNanoSampling::sample(logits, history.empty() ? startHistory : history,
                                                             sampling.temperature, sampling.topK, sampling.topP,
                                                             sampling.repetitionPenalty, rng);
        history.push_back(token);
        if (token == Nano::stopSpeechToken) break;
        if (token < Nano::speechVocabSize) result.speechTokens.push_back(token);
        const auto speech = static_cast<int64_t>(result.speechTokens.size());
        if (speech > budget) throw ChatterboxError::generationTooLong(speech, budget);
        std::memcpy(embeds->dataPointer(), nanoRow(tables.speechEmb, token, "speechEmb"), sizeof(float) * Nano::hiddenSize);
        static_cast<int32_t*>(curLen->dataPointer())[0] = static_cast<int32_t>(p + static_cast<int64_t>(history.size()) - 1);
        const auto out = isolation.predicting([&] { return decode.prediction(decodeInputs, *state); });
        const auto stepLogits = out->multiArray("logits");
        if (!stepLogits) throw ChatterboxError::processingFailed("decode outputs missing");
        if (static_cast<int64_t>(history.size()) >= steps) break;
        logits = nanoLogits(*stepLogits, "decode");
    }
    result.generatedCount = static_cast<int64_t>(history.size());
    result.decodeSeconds = nanoSecondsSince(start);
    return result;
}

}  // namespace teglo::ChatterboxNanoGeneration
