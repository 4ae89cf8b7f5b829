#pragma once
// Model input arrays: 64-byte-aligned memory with the innermost rows padded to 16 elements,
// views over part of an existing array, stride-aware copies, a keyed pool of long-lived buffers,
// a shape-keyed cache of reusable arrays, in-place fill and copy, and feature providers that hand
// existing values to a model without copying them.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

using MLArray = std::shared_ptr<MLMultiArray>;

namespace ANEMemoryUtils {

inline constexpr int64_t aneAlignment = 64;
inline constexpr int64_t aneTileSize = 16;

class ANEMemoryError : public std::exception {
public:
    enum class Kind { allocationFailed, invalidShape, unsupportedDataType };
    explicit ANEMemoryError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* what() const noexcept override;

private:
    Kind kind_;
};

/// Strides in elements: innermost 1, the next the innermost size rounded up to 16, then products.
std::vector<int64_t> calculateOptimalStrides(const std::vector<int64_t>& shape);
/// float16 2, float64 8, anything else 4.
int64_t getElementSize(MLMultiArrayDataType type);
/// An array over newly allocated aligned memory in the optimal layout, freed with the array.
/// Throws ANEMemoryError (allocationFailed) or the array's own error.
MLArray createAlignedArray(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType, bool zeroClear);
/// An array over `source`'s memory from `offset` elements on, owning nothing: it must not
/// outlive the source. Throws ANEMemoryError (invalidShape) when it would reach past the source.
MLArray createZeroCopyView(const MLArray& source, int64_t offset, const std::vector<int64_t>& shape,
                           std::optional<std::vector<int64_t>> strides = std::nullopt);
/// Copies between two arrays of the same shape and type whose innermost strides are 1, row by
/// row unless their layouts are equal. Throws std::invalid_argument for other arrays.
void strideAwareCopy(const MLMultiArray& source, MLMultiArray& destination);
/// A new aligned float16 array of the same shape; ANEMemoryError (unsupportedDataType) unless float32.
MLArray convertToFloat16(const MLMultiArray& source);

}  // namespace ANEMemoryUtils

/// One engine's aligned arrays and its pool of long-lived buffers by key.
class ANEMemoryOptimizer {
public:
    static constexpr int64_t aneAlignment = ANEMemoryUtils::aneAlignment;
    static constexpr int64_t aneTileSize = ANEMemoryUtils::aneTileSize;

    /// A zero-filled aligned array; DiarizerError (memoryAllocationFailed) on any failure.
    MLArray createAlignedArray(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType);
    /// The key's array when its shape and type match, as its last user left it; otherwise a
    /// fresh zero-filled one that replaces it.
    MLArray getPooledBuffer(const std::string& key, const std::vector<int64_t>& shape, MLMultiArrayDataType dataType);
    void initializePooledBuffer(const std::string& key, const std::vector<int64_t>& shape, MLMultiArrayDataType dataType);
    void clearBufferPool();
    /// Writes min(count − offset, source size) values from element `offset` of a float32 array
    /// on (its memory taken as one run) and, with `pad`, zeroes the rest; other types are left alone.
    void optimizedCopy(std::span<const float> source, MLMultiArray& destination, int64_t offset, bool pad);
    /// A view in the optimal layout; DiarizerError (invalidArrayBounds) when it would reach past the source.
    MLArray createZeroCopyView(const MLArray& source, const std::vector<int64_t>& shape, int64_t offset);

private:
    std::map<std::string, MLArray> bufferPool_;
    std::mutex bufferLock_;
};

/// Idle arrays by shape and type, reused last in, first out.
class MLArrayCache {
public:
    struct CacheKey {
        std::vector<int64_t> shape;
        MLMultiArrayDataType dataType;
        bool operator==(const CacheKey&) const = default;
    };
    struct CacheKeyHash {
        size_t operator()(const CacheKey& key) const;
    };

    explicit MLArrayCache(int maxCacheSize = 100) : maxCacheSize_(maxCacheSize) {}

    /// An idle array of the shape and type (not cleared), or a new zero-filled aligned one.
    MLArray getArray(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType);
    /// Keeps the array for reuse while its key holds fewer than maxCacheSize ÷ keys arrays.
    void returnArray(MLArray array);
    /// Fills each key's list with up to 5 fresh arrays (fewer when there are many keys); failures are skipped.
    void prewarm(const std::vector<std::pair<std::vector<int64_t>, MLMultiArrayDataType>>& shapes);

    /// Idle arrays under the key (for diagnostics).
    size_t idleCount(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType) const;
    size_t keyCount() const;
    /// Forgets every idle array.
    void removeAll();

private:
    mutable std::mutex mutex_;
    std::unordered_map<CacheKey, std::vector<MLArray>, CacheKeyHash> cache_;
    int maxCacheSize_;
};

/// The process-wide cache.
MLArrayCache& sharedMLArrayCache();

/// Sets every element to `value`; a dense array is filled in one pass.
void resetData(MLMultiArray& array, double value);
/// Copies `source`'s elements into `array`: one block when type, shape and strides agree and the
/// layout is dense, element by element otherwise (std::invalid_argument for a smaller source).
void copyData(MLMultiArray& array, const MLMultiArray& source);
/// Touches the first and the last element.
void prefetchToNeuralEngine(const MLMultiArray& array);

/// Feature providers that keep the values they were given.
class ZeroCopyFeatureProvider : public MLFeatureProvider {
public:
    using Features = std::map<std::string, MLFeatureValue, std::less<>>;
    explicit ZeroCopyFeatureProvider(Features features) : features_(std::move(features)) {}
    std::set<std::string> featureNames() const override;
    std::optional<MLFeatureValue> featureValue(std::string_view name) const override;

    /// The provider's `outputName` value under the input name `to`; none when it has no such value.
    static std::optional<ZeroCopyFeatureProvider> chain(const MLFeatureProvider& from, std::string_view outputName,
                                                        const std::string& to);

protected:
    Features features_;
};

class ZeroCopyDiarizerFeatureProvider : public ZeroCopyFeatureProvider {
public:
    using ZeroCopyFeatureProvider::ZeroCopyFeatureProvider;

    /// `additionalFeatures` with the provider's `outputName` value under `to`.
    static std::optional<ZeroCopyDiarizerFeatureProvider> chain(const MLFeatureProvider& from,
                                                                std::string_view outputName, const std::string& to,
                                                                Features additionalFeatures = {});
    /// One provider per (waveform, mask) pair, up to the shorter list: "waveform" and "mask".
    static std::vector<ZeroCopyDiarizerFeatureProvider> batchProvider(const std::vector<MLArray>& waveforms,
                                                                      const std::vector<MLArray>& masks);
};

}  // namespace teglo
