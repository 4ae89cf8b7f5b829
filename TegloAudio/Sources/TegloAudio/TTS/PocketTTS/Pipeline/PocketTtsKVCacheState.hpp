#pragma once
// The key-value caches the conditioner and the flow language model take in and give back on
// every call: per layer a cache (keys and values together, [2, 1, 512, 16, 64], or keys only,
// [1, 512, 16, 64], with the values apart) and a one-float position counter. A state is made
// empty or from a voice's stored snapshot, advances by taking a call's outputs, and is copied
// deeply for every chunk so that a prepared voice state is never touched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelKeys.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo::PocketTtsSynthesizer {

struct KVCacheState {
    std::vector<std::shared_ptr<MLMultiArray>> caches;
    /// The values of each layer, in the split layout only.
    std::optional<std::vector<std::shared_ptr<MLMultiArray>>> vCaches;
    std::vector<std::shared_ptr<MLMultiArray>> positions;
};

/// Zeroed float32 arrays at position 0.
KVCacheState emptyKVCacheState(int64_t layers, bool splitKV);
/// The snapshot's keys and values at the start of each layer's cache, its offsets as counters.
/// processingFailed for a wrong layer count, a length outside 0...512 or a layer of the wrong size.
KVCacheState kvCacheStateFromSnapshot(const PocketTtsVoiceCacheSnapshot& snapshot, int64_t layers, bool splitKV);
/// Independent copies of every array, of the same type and shape.
KVCacheState cloneKVCacheState(const KVCacheState& state);
/// processingFailed unless 0 <= current <= 512, additional >= 0 and current + additional <= 512.
void validateKVCacheCapacity(int64_t currentPosition, int64_t additionalPositions);
/// The counter every layer shares. processingFailed when there is none, when they differ, or when
/// one is not a finite number of whole positions in range.
int64_t kvCachePosition(const KVCacheState& state);
/// "cache"+i (or "k_cache"+i and "v_cache"+i) and "position"+i for each of `layers` layers.
void addCacheInputs(MLArrayMap& inputs, const KVCacheState& state, int64_t layers);
/// Takes the call's new caches and counters named by `layerKeys`; processingFailed naming the
/// first missing output.
void extractCacheOutputs(const MLFeatureProvider& outputs, KVCacheState& state, const PocketTtsLayerKeys& layerKeys,
                         const std::string& modelLabel);

}  // namespace teglo::PocketTtsSynthesizer
