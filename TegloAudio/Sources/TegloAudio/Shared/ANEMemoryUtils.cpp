#include "TegloAudio/Shared/ANEMemoryUtils.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "TegloAudio/Diarizer/DiarizerError.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo {

namespace {

/// Elements a layout spans: outermost stride × outermost size (0 for rank 0).
int64_t layoutCapacity(const std::vector<int64_t>& shape, const std::vector<int64_t>& strides) {
    return shape.empty() ? 0 : strides.front() * shape.front();
}

std::byte* bytes(const MLMultiArray& a) { return static_cast<std::byte*>(a.dataPointer()); }

}  // namespace

const char* ANEMemoryUtils::ANEMemoryError::what() const noexcept {
    switch (kind_) {
        case Kind::allocationFailed: return "ANEMemoryError.allocationFailed";
        case Kind::invalidShape: return "ANEMemoryError.invalidShape";
        case Kind::unsupportedDataType: return "ANEMemoryError.unsupportedDataType";
    }
    return "";
}

std::vector<int64_t> ANEMemoryUtils::calculateOptimalStrides(const std::vector<int64_t>& shape) {
    const size_t n = shape.size();
    if (n == 0) return {};
    std::vector<int64_t> strides(n, 1);
    if (n >= 2) {
        strides[n - 2] = (shape[n - 1] + aneTileSize - 1) / aneTileSize * aneTileSize;
        for (size_t i = n - 2; i-- > 0;) strides[i] = strides[i + 1] * shape[i + 1];
    }
    return strides;
}

int64_t ANEMemoryUtils::getElementSize(MLMultiArrayDataType type) {
    switch (type) {
        case MLMultiArrayDataType::float16: return 2;
        case MLMultiArrayDataType::float64: return 8;
        default: return 4;
    }
}

MLArray ANEMemoryUtils::createAlignedArray(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType,
                                           bool zeroClear) {
    auto strides = calculateOptimalStrides(shape);
    const int64_t capacity = layoutCapacity(shape, strides);
    int64_t size = (capacity * getElementSize(dataType) + aneAlignment - 1) / aneAlignment * aneAlignment;
    if (size <= 0) size = aneAlignment;
    void* memory = nullptr;
    if (::posix_memalign(&memory, size_t(aneAlignment), size_t(size)) != 0 || !memory)
        throw ANEMemoryError(ANEMemoryError::Kind::allocationFailed);
    if (zeroClear) std::memset(memory, 0, size_t(size));
    try {
        return std::make_shared<MLMultiArray>(memory, shape, dataType, std::move(strides),
                                              [](void* p) { std::free(p); });
    } catch (...) {
        std::free(memory);
        throw;
    }
}

MLArray ANEMemoryUtils::createZeroCopyView(const MLArray& source, int64_t offset, const std::vector<int64_t>& shape,
                                           std::optional<std::vector<int64_t>> strides) {
    auto layout = strides.value_or(calculateOptimalStrides(shape));
    const int64_t element = getElementSize(source->dataType());
    if (layout.size() != shape.size() || offset < 0) throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
    const int64_t needed = layoutCapacity(shape, layout) * element;
    const int64_t available = layoutCapacity(source->shape(), source->strides()) * element;
    if (offset * element + needed > available) throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
    return std::make_shared<MLMultiArray>(bytes(*source) + offset * element, shape, source->dataType(),
                                          std::move(layout));
}

void ANEMemoryUtils::strideAwareCopy(const MLMultiArray& source, MLMultiArray& destination) {
    const auto& shape = source.shape();
    if (shape != destination.shape() || source.dataType() != destination.dataType())
        throw std::invalid_argument("strideAwareCopy: arrays differ in shape or type");
    if (shape.empty() || std::find(shape.begin(), shape.end(), 0) != shape.end()) return;
    if (source.strides().back() != 1 || destination.strides().back() != 1)
        throw std::invalid_argument("strideAwareCopy: innermost strides must be 1");
    const int64_t element = getElementSize(source.dataType());
    if (source.strides() == destination.strides()) {
        std::memmove(bytes(destination), bytes(source), size_t(layoutCapacity(shape, source.strides()) * element));
        return;
    }
    const size_t outer = shape.size() - 1;
    const size_t row = size_t(shape.back() * element);
    std::vector<int64_t> index(outer, 0);
    for (;;) {
        int64_t from = 0, to = 0;
        for (size_t d = 0; d < outer; ++d) {
            from += index[d] * source.strides()[d];
            to += index[d] * destination.strides()[d];
        }
        std::memmove(bytes(destination) + to * element, bytes(source) + from * element, row);
        size_t d = outer;
        while (d > 0 && ++index[d - 1] == shape[d - 1]) index[--d] = 0;
        if (d == 0) return;
    }
}

MLArray ANEMemoryUtils::convertToFloat16(const MLMultiArray& source) {
    if (source.dataType() != MLMultiArrayDataType::float32)
        throw ANEMemoryError(ANEMemoryError::Kind::unsupportedDataType);
    auto out = createAlignedArray(source.shape(), MLMultiArrayDataType::float16, false);
    vector::convertToHalf(static_cast<const float*>(source.dataPointer()), static_cast<uint16_t*>(out->dataPointer()),
                          size_t(std::min<int64_t>(source.count(), int64_t(source.byteCount() / 4))));
    return out;
}

// MARK: - Optimizer

MLArray ANEMemoryOptimizer::createAlignedArray(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType) {
    try {
        return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
    } catch (const std::exception&) {
        throw DiarizerError(DiarizerError::Kind::memoryAllocationFailed);
    }
}

MLArray ANEMemoryOptimizer::getPooledBuffer(const std::string& key, const std::vector<int64_t>& shape,
                                            MLMultiArrayDataType dataType) {
    std::lock_guard lock(bufferLock_);
    auto found = bufferPool_.find(key);
    if (found != bufferPool_.end() && found->second->shape() == shape && found->second->dataType() == dataType)
        return found->second;
    auto fresh = createAlignedArray(shape, dataType);
    bufferPool_[key] = fresh;
    return fresh;
}

void ANEMemoryOptimizer::initializePooledBuffer(const std::string& key, const std::vector<int64_t>& shape,
                                                MLMultiArrayDataType dataType) {
    std::lock_guard lock(bufferLock_);
    bufferPool_[key] = createAlignedArray(shape, dataType);
}

void ANEMemoryOptimizer::clearBufferPool() {
    std::lock_guard lock(bufferLock_);
    bufferPool_.clear();
}

void ANEMemoryOptimizer::optimizedCopy(std::span<const float> source, MLMultiArray& destination, int64_t offset,
                                       bool pad) {
    if (destination.dataType() != MLMultiArrayDataType::float32) return;
    // The destination as a flat run of floats, never past its byte buffer.
    const int64_t count = std::min<int64_t>(destination.count(), int64_t(destination.byteCount() / 4));
    if (offset < 0 || offset > count) return;
    const int64_t n = std::min<int64_t>(count - offset, int64_t(source.size()));
    float* out = static_cast<float*>(destination.dataPointer());
    std::memcpy(out + offset, source.data(), size_t(n) * sizeof(float));
    if (pad) std::fill(out + offset + n, out + count, 0.0f);
}

MLArray ANEMemoryOptimizer::createZeroCopyView(const MLArray& source, const std::vector<int64_t>& shape, int64_t offset) {
    auto strides = ANEMemoryUtils::calculateOptimalStrides(shape);
    if (offset < 0 || offset + layoutCapacity(shape, strides) > layoutCapacity(source->shape(), source->strides()))
        throw DiarizerError(DiarizerError::Kind::invalidArrayBounds);
    const int64_t element = ANEMemoryUtils::getElementSize(source->dataType());
    return std::make_shared<MLMultiArray>(bytes(*source) + offset * element, shape, source->dataType(),
                                          std::move(strides));
}

// MARK: - Cache

size_t MLArrayCache::CacheKeyHash::operator()(const CacheKey& key) const {
    size_t h = std::hash<size_t>()(key.shape.size());
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    for (int64_t d : key.shape) mix(std::hash<int64_t>()(d));
    mix(std::hash<int32_t>()(rawValue(key.dataType)));
    return h;
}

MLArray MLArrayCache::getArray(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType) {
    std::lock_guard lock(mutex_);
    auto found = cache_.find(CacheKey{shape, dataType});
    if (found != cache_.end() && !found->second.empty()) {
        MLArray array = std::move(found->second.back());
        found->second.pop_back();
        return array;
    }
    return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
}

void MLArrayCache::returnArray(MLArray array) {
    if (!array) return;
    std::lock_guard lock(mutex_);
    auto& list = cache_[CacheKey{array->shape(), array->dataType()}];
    const size_t limit = size_t(maxCacheSize_) / std::max<size_t>(1, cache_.size());
    if (list.size() < limit) list.push_back(std::move(array));
}

void MLArrayCache::prewarm(const std::vector<std::pair<std::vector<int64_t>, MLMultiArrayDataType>>& shapes) {
    const size_t k = shapes.size();
    if (k == 0) return;
    const size_t n = k == 1 ? 5 : std::min<size_t>(size_t(maxCacheSize_) / k, 5);
    std::lock_guard lock(mutex_);
    for (const auto& [shape, type] : shapes) {
        std::vector<MLArray> arrays;
        try {
            for (size_t i = 0; i < n; ++i) arrays.push_back(ANEMemoryUtils::createAlignedArray(shape, type, true));
        } catch (const std::exception&) {
            continue;  // this entry keeps what it had
        }
        cache_[CacheKey{shape, type}] = std::move(arrays);
    }
}

size_t MLArrayCache::idleCount(const std::vector<int64_t>& shape, MLMultiArrayDataType dataType) const {
    std::lock_guard lock(mutex_);
    auto found = cache_.find(CacheKey{shape, dataType});
    return found == cache_.end() ? 0 : found->second.size();
}

size_t MLArrayCache::keyCount() const {
    std::lock_guard lock(mutex_);
    return cache_.size();
}

void MLArrayCache::removeAll() {
    std::lock_guard lock(mutex_);
    cache_ = {};
}

MLArrayCache& sharedMLArrayCache() {
    static MLArrayCache* cache = new MLArrayCache(100);
    return *cache;
}

// MARK: - Array operations

void resetData(MLMultiArray& array, double value) {
    const int64_t element = ANEMemoryUtils::getElementSize(array.dataType());
    const int64_t count = array.count();
    if (int64_t(array.byteCount()) == count * element) {
        if (value == 0) {
            std::memset(array.dataPointer(), 0, array.byteCount());
            return;
        }
        switch (array.dataType()) {
            case MLMultiArrayDataType::int32:
                std::fill_n(static_cast<int32_t*>(array.dataPointer()), count, static_cast<int32_t>(value));
                return;
            case MLMultiArrayDataType::float64:
                std::fill_n(static_cast<double*>(array.dataPointer()), count, value);
                return;
            case MLMultiArrayDataType::float32:
                std::fill_n(static_cast<float*>(array.dataPointer()), count, static_cast<float>(value));
                return;
            default: break;
        }
    }
    for (int64_t i = 0; i < count; ++i) array[i] = value;
}

void copyData(MLMultiArray& array, const MLMultiArray& source) {
    const int64_t element = ANEMemoryUtils::getElementSize(array.dataType());
    if (array.dataType() == source.dataType() && array.shape() == source.shape() &&
        array.strides() == source.strides() && int64_t(array.byteCount()) == array.count() * element) {
        std::memmove(array.dataPointer(), source.dataPointer(), source.byteCount());
        return;
    }
    const int64_t n = array.count();
    if (source.count() < n) throw std::invalid_argument("copyData: the source has fewer elements");
    std::vector<double> values(static_cast<size_t>(n));
    const MLMultiArray& from = source;
    for (int64_t i = 0; i < n; ++i) values[size_t(i)] = from[i];
    for (int64_t i = 0; i < n; ++i) array[i] = values[size_t(i)];
}

void prefetchToNeuralEngine(const MLMultiArray& array) {
    if (array.count() == 0) return;
    volatile double first = array[0];
    volatile double last = array[array.count() - 1];
    (void)first;
    (void)last;
}

// MARK: - Providers

std::set<std::string> ZeroCopyFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& [name, value] : features_) names.insert(name);
    return names;
}

std::optional<MLFeatureValue> ZeroCopyFeatureProvider::featureValue(std::string_view name) const {
    auto found = features_.find(name);
    if (found == features_.end()) return std::nullopt;
    return found->second;
}

std::optional<ZeroCopyFeatureProvider> ZeroCopyFeatureProvider::chain(const MLFeatureProvider& from,
                                                                      std::string_view outputName, const std::string& to) {
    auto value = from.featureValue(outputName);
    if (!value) return std::nullopt;
    return ZeroCopyFeatureProvider(Features{{to, *value}});
}

std::optional<ZeroCopyDiarizerFeatureProvider> ZeroCopyDiarizerFeatureProvider::chain(
    const MLFeatureProvider& from, std::string_view outputName, const std::string& to, Features additionalFeatures) {
    auto value = from.featureValue(outputName);
    if (!value) return std::nullopt;
    additionalFeatures.insert_or_assign(to, *value);
    return ZeroCopyDiarizerFeatureProvider(std::move(additionalFeatures));
}

std::vector<ZeroCopyDiarizerFeatureProvider> ZeroCopyDiarizerFeatureProvider::batchProvider(
    const std::vector<MLArray>& waveforms, const std::vector<MLArray>& masks) {
    std::vector<ZeroCopyDiarizerFeatureProvider> out;
    for (size_t i = 0; i < std::min(waveforms.size(), masks.size()); ++i)
        out.emplace_back(Features{{"waveform", MLFeatureValue(waveforms[i])}, {"mask", MLFeatureValue(masks[i])}});
    return out;
}

}  // namespace teglo
