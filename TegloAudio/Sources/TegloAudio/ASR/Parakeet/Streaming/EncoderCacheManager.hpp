#pragma once
// The zero-filled arrays a cache-aware encoder starts from, and the updated caches read back
// from one of its outputs.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

namespace EncoderCacheManager {

struct CacheConfig {
    std::vector<int64_t> channelShape;  ///< layers, batch, cached frames, width
    std::vector<int64_t> timeShape;     ///< the convolution cache
    std::vector<int64_t> lenShape;      ///< [1] in every use
};

/// float32 channel and time caches, an int32 length.
template <class Array>
struct CacheTriple {
    Array channel;
    Array time;
    Array len;
};
using Caches = CacheTriple<std::shared_ptr<MLMultiArray>>;

/// A new array of `shape` and `dataType`, every element zero. Throws std::invalid_argument for a
/// malformed shape.
std::shared_ptr<MLMultiArray> createZeroArray(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType);
/// The channel, time and length caches, made in that order.
Caches createInitialCaches(const CacheConfig& config);
/// Each named output as an array, null where the output has none. Never fails.
Caches extractCachesFromOutput(const MLFeatureProvider& output, std::string_view channelKey, std::string_view timeKey,
                               std::string_view lenKey);

}  // namespace EncoderCacheManager

}  // namespace teglo
