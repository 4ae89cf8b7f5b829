#include "TegloAudio/ASR/Parakeet/Streaming/EncoderCacheManager.hpp"

#include "TegloAudio/Shared/ANEMemoryUtils.hpp"

namespace teglo::EncoderCacheManager {

std::shared_ptr<MLMultiArray> createZeroArray(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType) {
    auto array = MLMultiArray::make(shape, dataType);
    resetData(*array, 0);
    return array;
}

Caches createInitialCaches(const CacheConfig& config) {
    Caches caches;
    caches.channel = createZeroArray(config.channelShape, MLMultiArrayDataType::float32);
    caches.time = createZeroArray(config.timeShape, MLMultiArrayDataType::float32);
    caches.len = createZeroArray(config.lenShape, MLMultiArrayDataType::int32);
    return caches;
}

Caches extractCachesFromOutput(const MLFeatureProvider& output, std::string_view channelKey, std::string_view timeKey,
                               std::string_view lenKey) {
    return {output.multiArray(channelKey), output.multiArray(timeKey), output.multiArray(lenKey)};
}

}  // namespace teglo::EncoderCacheManager
