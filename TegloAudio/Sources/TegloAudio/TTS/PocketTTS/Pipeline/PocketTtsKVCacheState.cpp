#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsKVCacheState.hpp"

#include <cmath>
#include <cstring>

#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"

namespace teglo::PocketTtsSynthesizer {

namespace {

constexpr int64_t capacity = PocketTtsConstants::kvCacheMaxLen;
constexpr int64_t width = PocketTtsConstants::transformerDim;
const std::vector<int64_t> combinedShape{2, 1, capacity, 16, 64};
const std::vector<int64_t> splitShape{1, capacity, 16, 64};

[[noreturn]] void fail(const std::string& message) { throw PocketTTSError::processingFailed(message); }

/// A new float32 array of the shape; MLMultiArray starts zeroed.
std::shared_ptr<MLMultiArray> zeroArray(const std::vector<int64_t>& shape) {
    return MLMultiArray::make(shape, MLMultiArrayDataType::float32);
}

std::shared_ptr<MLMultiArray> counter(double value) {
    auto array = zeroArray({1});
    (*array)[0] = value;
    return array;
}

void copyFloats(const float* from, int64_t count, MLMultiArray& to, int64_t at) {
    if (count == 0) return;
    std::memcpy(static_cast<float*>(to.dataPointer()) + at, from, static_cast<std::size_t>(count) * sizeof(float));
}

std::shared_ptr<MLMultiArray> copyOf(const MLMultiArray& array) {
    auto copy = MLMultiArray::make(array.shape(), array.dataType());
    array.transfer(*copy);
    return copy;
}

std::vector<std::shared_ptr<MLMultiArray>> copies(const std::vector<std::shared_ptr<MLMultiArray>>& arrays) {
    std::vector<std::shared_ptr<MLMultiArray>> out;
    out.reserve(arrays.size());
    for (const auto& array : arrays) out.push_back(copyOf(*array));
    return out;
}

/// A counter as whole positions (truncated); one that is not finite or beyond the integer range
/// has no position and is refused.
int64_t positionOf(const MLMultiArray& counter) {
    const double value = counter[0];
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18) fail("PocketTTS KV cache position counter is not a finite number");
    return static_cast<int64_t>(value);
}

std::shared_ptr<MLMultiArray> output(const MLFeatureProvider& outputs, const std::string& name, const std::string& label,
                                     const char* what) {
    auto array = outputs.multiArray(name);
    if (!array) fail("Missing " + label + " " + what + " output: " + name);
    return array;
}

}  // namespace

KVCacheState emptyKVCacheState(int64_t layers, bool splitKV) {
    KVCacheState state;
    if (splitKV) state.vCaches.emplace();
    for (int64_t i = 0; i < layers; ++i) {
        state.caches.push_back(zeroArray(splitKV ? splitShape : combinedShape));
        if (splitKV) state.vCaches->push_back(zeroArray(splitShape));
        state.positions.push_back(counter(0));
    }
    return state;
}

KVCacheState kvCacheStateFromSnapshot(const PocketTtsVoiceCacheSnapshot& snapshot, int64_t layers, bool splitKV) {
    const auto count = static_cast<int64_t>(snapshot.layers.size());
    if (count != layers)
        fail("voice snapshot layer count " + std::to_string(count) + " != model layer count " + std::to_string(layers));
    const int64_t length = snapshot.cacheSeqLen;
    if (length > capacity)
        fail("voice snapshot seqLen " + std::to_string(length) + " exceeds model capacity " + std::to_string(capacity));
    if (length < 0) fail("voice snapshot seqLen " + std::to_string(length) + " is negative");
    const int64_t block = length * width;
    KVCacheState state;
    if (splitKV) state.vCaches.emplace();
    for (int64_t i = 0; i < layers; ++i) {
        const auto& layer = snapshot.layers[static_cast<std::size_t>(i)];
        const auto floats = static_cast<int64_t>(layer.cache.size());
        if (floats != 2 * block)
            fail("voice snapshot layer " + std::to_string(i) + " has " + std::to_string(floats) + " floats, expected " +
                 std::to_string(2 * block));
        if (splitKV) {
            auto keys = zeroArray(splitShape), values = zeroArray(splitShape);
            copyFloats(layer.cache.data(), block, *keys, 0);
            copyFloats(layer.cache.data() + block, block, *values, 0);
            state.caches.push_back(std::move(keys));
            state.vCaches->push_back(std::move(values));
        } else {
            auto cache = zeroArray(combinedShape);
            copyFloats(layer.cache.data(), block, *cache, 0);
            copyFloats(layer.cache.data() + block, block, *cache, capacity * width);
            state.caches.push_back(std::move(cache));
        }
        state.positions.push_back(counter(static_cast<double>(layer.offset)));
    }
    return state;
}

KVCacheState cloneKVCacheState(const KVCacheState& state) {
    KVCacheState copy;
    copy.caches = copies(state.caches);
    if (state.vCaches) copy.vCaches = copies(*state.vCaches);
    copy.positions = copies(state.positions);
    return copy;
}

void validateKVCacheCapacity(int64_t currentPosition, int64_t additionalPositions) {
    if (currentPosition >= 0 && currentPosition <= capacity && additionalPositions >= 0 &&
        additionalPositions <= capacity - currentPosition)
        return;
    fail("PocketTTS KV cache capacity exceeded: position " + std::to_string(currentPosition) + ", requested " +
         std::to_string(additionalPositions) + " additional position(s), capacity " + std::to_string(capacity));
}

int64_t kvCachePosition(const KVCacheState& state) {
    if (state.positions.empty()) fail("PocketTTS KV cache state has no position counters");
    const int64_t first = positionOf(*state.positions.front());
    for (std::size_t i = 1; i < state.positions.size(); ++i)
        if (positionOf(*state.positions[i]) != first) fail("PocketTTS KV cache layer positions are inconsistent");
    return first;
}

void addCacheInputs(MLArrayMap& inputs, const KVCacheState& state, int64_t layers) {
    for (int64_t i = 0; i < layers; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const std::string index = std::to_string(i);
        if (state.vCaches) {
            inputs["k_cache" + index] = state.caches[n];
            inputs["v_cache" + index] = (*state.vCaches)[n];
        } else {
            inputs["cache" + index] = state.caches[n];
        }
        inputs["position" + index] = state.positions[n];
    }
}

void extractCacheOutputs(const MLFeatureProvider& outputs, KVCacheState& state, const PocketTtsLayerKeys& layerKeys,
                         const std::string& modelLabel) {
    for (std::size_t j = 0; j < layerKeys.cacheKeys.size(); ++j) {
        auto cache = output(outputs, layerKeys.cacheKeys[j], modelLabel, "cache");
        auto position = output(outputs, layerKeys.positionKeys[j], modelLabel, "position");
        state.caches[j] = std::move(cache);
        state.positions[j] = std::move(position);
        if (layerKeys.vCacheKeys) {
            auto values = output(outputs, (*layerKeys.vCacheKeys)[j], modelLabel, "v-cache");
            if (state.vCaches) (*state.vCaches)[j] = std::move(values);
        }
    }
}

}  // namespace teglo::PocketTtsSynthesizer
