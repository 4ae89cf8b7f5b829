#pragma once
// The model calls that advance a key-value cache state: one conditioning token through the
// step model, up to 256 tokens at once through the prefill model, and one flow language model
// step per frame; and the conditioning of a fresh state on a voice and one chunk's text.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsKVCacheState.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::PocketTtsSynthesizer {

/// The synthesizer's logger (category "PocketTtsSynthesizer").
const AppLogger& logger();

/// A float32 [1, 1, dim] array of the floats offset ... offset + dim - 1.
std::shared_ptr<MLMultiArray> createConditioningToken(const std::vector<float>& floats, std::size_t offset, int64_t dim);

/// One token (1024 floats of `floats` from `offset`) through the step model ("cond_step").
void runCondStep(const std::vector<float>& floats, std::size_t offset, KVCacheState& state, const MLModel& model,
                 const PocketTtsLayerKeys& layerKeys);

/// `tokenCount` tokens of 1024 floats each, back to back in `flatConditioning`, in batches of
/// up to 256 rows with "valid_len"; missing floats are zeros. Nothing happens for no tokens.
void runCondPrefill(const std::vector<float>& flatConditioning, int64_t tokenCount, KVCacheState& state, const MLModel& model,
                    const PocketTtsLayerKeys& layerKeys);

struct FlowLMStepResult {
    std::shared_ptr<MLMultiArray> transformerOut;
    float eosLogit = 0;
};

/// One frame: the latent input (and, for a model with combined caches, the start embedding)
/// in; the transformer output and the end-of-speech logit out.
FlowLMStepResult runFlowLMStep(const std::shared_ptr<MLMultiArray>& sequence, const std::shared_ptr<MLMultiArray>& bosEmb,
                               KVCacheState& state, const MLModel& model, const PocketTtsLayerKeys& layerKeys);

/// The text rows into `state`: through the prefill model when `useFastPrefill` and
/// `prefillLayerKeys` are given, else one step per row. Nothing happens for no rows.
void prefillText(const std::vector<std::vector<float>>& textEmbeddings, KVCacheState& state, const MLModel& model,
                 const PocketTtsLayerKeys& layerKeys, const MLModel& prefillModel,
                 const std::optional<PocketTtsLayerKeys>& prefillLayerKeys, bool useFastPrefill);

/// A new state conditioned on the voice (its snapshot, else its prompt after the
/// begin-before-voice vector) and then on the text rows, through the prefill model when
/// `useFastPrefill` and `prefillLayerKeys` are given, else one step per token.
KVCacheState prefillKVCache(const PocketTtsVoiceData& voiceData, const std::vector<std::vector<float>>& textEmbeddings,
                            const std::optional<std::vector<float>>& bosBeforeVoice, const MLModel& model,
                            const PocketTtsLayerKeys& layerKeys, const MLModel& prefillModel,
                            const std::optional<PocketTtsLayerKeys>& prefillLayerKeys, bool useFastPrefill);

}  // namespace teglo::PocketTtsSynthesizer
