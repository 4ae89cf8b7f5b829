#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsConditioning.hpp"

#include <algorithm>
#include <cstring>

#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"

namespace teglo::PocketTtsSynthesizer {

namespace {

constexpr int64_t tokenWidth = PocketTtsConstants::transformerDim;
constexpr int64_t batchRows = PocketTtsConstants::condPrefillMaxTokens;

[[noreturn]] void failConditioning(const std::string& message) { throw PocketTTSError::processingFailed(message); }

int64_t layerCount(const PocketTtsLayerKeys& keys) { return static_cast<int64_t>(keys.cacheKeys.size()); }

std::shared_ptr<MLFeatureProvider> predict(const MLModel& model, MLArrayMap inputs, const KVCacheState& state,
                                           const PocketTtsLayerKeys& keys) {
    addCacheInputs(inputs, state, layerCount(keys));
    return model.prediction(MLDictionaryFeatureProvider(inputs));
}

/// Copies up to `count` floats of `from` starting at `offset` (fewer when it ends earlier).
void copyAvailable(const std::vector<float>& from, std::size_t offset, std::size_t count, float* to) {
    if (offset >= from.size()) return;
    const std::size_t n = std::min(count, from.size() - offset);
    if (n > 0) std::memcpy(to, from.data() + offset, n * sizeof(float));
}

}  // namespace

const AppLogger& logger() {
    static const AppLogger log("PocketTtsSynthesizer");
    return log;
}

std::shared_ptr<MLMultiArray> createConditioningToken(const std::vector<float>& floats, std::size_t offset, int64_t dim) {
    auto token = MLMultiArray::make({1, 1, dim}, MLMultiArrayDataType::float32);
    copyAvailable(floats, offset, static_cast<std::size_t>(dim), static_cast<float*>(token->dataPointer()));
    return token;
}

void runCondStep(const std::vector<float>& floats, std::size_t offset, KVCacheState& state, const MLModel& model,
                 const PocketTtsLayerKeys& layerKeys) {
    auto token = createConditioningToken(floats, offset, tokenWidth);
    validateKVCacheCapacity(kvCachePosition(state), 1);
    auto outputs = predict(model, {{"conditioning", token}}, state, layerKeys);
    extractCacheOutputs(*outputs, state, layerKeys, "cond_step");
}

void runCondPrefill(const std::vector<float>& flatConditioning, int64_t tokenCount, KVCacheState& state, const MLModel& model,
                    const PocketTtsLayerKeys& layerKeys) {
    if (tokenCount < 1) return;
    validateKVCacheCapacity(kvCachePosition(state), tokenCount);
    for (int64_t offset = 0; offset < tokenCount;) {
        const int64_t n = std::min(tokenCount - offset, batchRows);
        auto conditioning = MLMultiArray::make({1, batchRows, tokenWidth}, MLMultiArrayDataType::float32);
        copyAvailable(flatConditioning, static_cast<std::size_t>(offset * tokenWidth), static_cast<std::size_t>(n * tokenWidth),
                      static_cast<float*>(conditioning->dataPointer()));
        auto validLength = MLMultiArray::make({1}, MLMultiArrayDataType::float32);
        (*validLength)[0] = static_cast<double>(n);
        auto outputs = predict(model, {{"conditioning", conditioning}, {"valid_len", validLength}}, state, layerKeys);
        extractCacheOutputs(*outputs, state, layerKeys, "cond_prefill");
        offset += n;
    }
}

FlowLMStepResult runFlowLMStep(const std::shared_ptr<MLMultiArray>& sequence, const std::shared_ptr<MLMultiArray>& bosEmb,
                               KVCacheState& state, const MLModel& model, const PocketTtsLayerKeys& layerKeys) {
    validateKVCacheCapacity(kvCachePosition(state), 1);
    if (!layerKeys.transformerOut || !layerKeys.eosLogit) failConditioning("flowlm_step layer keys missing transformer/eos outputs");
    MLArrayMap inputs{{"sequence", sequence}};
    if (!layerKeys.vCacheKeys) inputs["bos_emb"] = bosEmb;
    auto outputs = predict(model, std::move(inputs), state, layerKeys);
    auto transformer = outputs->multiArray(*layerKeys.transformerOut);
    if (!transformer) failConditioning("Missing flowlm_step transformer output");
    auto eos = outputs->multiArray(*layerKeys.eosLogit);
    if (!eos) failConditioning("Missing flowlm_step EOS logit");
    const auto logit = static_cast<float>((*eos)[0]);
    extractCacheOutputs(*outputs, state, layerKeys, "flowlm_step");
    return {std::move(transformer), logit};
}

void prefillText(const std::vector<std::vector<float>>& textEmbeddings, KVCacheState& state, const MLModel& model,
                 const PocketTtsLayerKeys& layerKeys, const MLModel& prefillModel,
                 const std::optional<PocketTtsLayerKeys>& prefillLayerKeys, bool useFastPrefill) {
    if (textEmbeddings.empty()) return;
    if (useFastPrefill && prefillLayerKeys) {
        std::vector<float> rows;
        rows.reserve(textEmbeddings.size() * static_cast<std::size_t>(tokenWidth));
        for (const auto& row : textEmbeddings) rows.insert(rows.end(), row.begin(), row.end());
        runCondPrefill(rows, static_cast<int64_t>(textEmbeddings.size()), state, prefillModel, *prefillLayerKeys);
    } else {
        for (const auto& row : textEmbeddings) runCondStep(row, 0, state, model, layerKeys);
    }
}

KVCacheState prefillKVCache(const PocketTtsVoiceData& voiceData, const std::vector<std::vector<float>>& textEmbeddings,
                            const std::optional<std::vector<float>>& bosBeforeVoice, const MLModel& model,
                            const PocketTtsLayerKeys& layerKeys, const MLModel& prefillModel,
                            const std::optional<PocketTtsLayerKeys>& prefillLayerKeys, bool useFastPrefill) {
    const int64_t layers = layerCount(layerKeys);
    const bool split = layerKeys.vCacheKeys.has_value();
    const bool fast = useFastPrefill && prefillLayerKeys.has_value();

    KVCacheState state;
    if (voiceData.cacheSnapshot) {
        state = kvCacheStateFromSnapshot(*voiceData.cacheSnapshot, layers, split);
    } else {
        state = emptyKVCacheState(layers, split);
        const int64_t frames = voiceData.promptLength;
        if (frames >= 1) {
            if (!bosBeforeVoice)
                failConditioning("PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the language pack "
                     "to get constants_bin/bos_before_voice.bin.");
            if (static_cast<int64_t>(bosBeforeVoice->size()) != tokenWidth)
                failConditioning("bos_before_voice has " + std::to_string(bosBeforeVoice->size()) + " floats, expected " +
                     std::to_string(tokenWidth));
            // A voice value is open to any caller: a prompt shorter than its frame count would be read past its end.
            if (static_cast<int64_t>(voiceData.audioPrompt.size()) < frames * tokenWidth)
                failConditioning("voice prompt has " + std::to_string(voiceData.audioPrompt.size()) + " floats, expected " +
                     std::to_string(frames * tokenWidth) + " for " + std::to_string(frames) + " frames");
            if (fast) {
                std::vector<float> tokens;
                tokens.reserve(static_cast<std::size_t>((frames + 1) * tokenWidth));
                tokens.insert(tokens.end(), bosBeforeVoice->begin(), bosBeforeVoice->end());
                tokens.insert(tokens.end(), voiceData.audioPrompt.begin(), voiceData.audioPrompt.begin() + frames * tokenWidth);
                runCondPrefill(tokens, frames + 1, state, prefillModel, *prefillLayerKeys);
            } else {
                runCondStep(*bosBeforeVoice, 0, state, model, layerKeys);
                for (int64_t i = 0; i < frames; ++i)
                    runCondStep(voiceData.audioPrompt, static_cast<std::size_t>(i * tokenWidth), state, model, layerKeys);
            }
        }
    }

    prefillText(textEmbeddings, state, model, layerKeys, prefillModel, prefillLayerKeys, useFastPrefill);
    const auto position = state.positions.empty() ? 0 : static_cast<int64_t>((*state.positions.front())[0]);
    logger().info("KV cache prefilled to position " + std::to_string(position));
    return state;
}

}  // namespace teglo::PocketTtsSynthesizer
