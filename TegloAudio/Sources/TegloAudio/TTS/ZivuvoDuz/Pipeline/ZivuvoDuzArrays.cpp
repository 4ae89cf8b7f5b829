#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzArrays.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo::ZivuvoDuzArrays {

namespace {

using T = MLMultiArrayDataType;

int64_t elementCountH88(const Shape& shape) {
    int64_t count = 1;
    for (int64_t d : shape) {
        if (d < 0) throw std::invalid_argument("ZivuvoDuzArrays: negative size in shape " + describeShape(shape));
        count *= d;
    }
    return count;
}

void requireCount(const Shape& shape, std::size_t values) {
    if (elementCountH88(shape) != static_cast<int64_t>(values))
        throw std::invalid_argument("ZivuvoDuzArrays: shape " + describeShape(shape) + " holds " +
                                    std::to_string(elementCountH88(shape)) + " elements, given " +
                                    std::to_string(values));
}

std::shared_ptr<MLMultiArray> fromArray(const Shape& shape, const MLMultiArray& source, T target) {
    requireCount(shape, static_cast<std::size_t>(source.count()));
    auto array = makeArray(shape, target);
    const auto n = static_cast<std::size_t>(source.count());
    if (n == 0) return array;
    if (!isContiguous(source) || !isContiguous(*array)) {
        genericCopy(source, *array, source.count());
    } else if (source.dataType() == target) {
        std::memcpy(array->dataPointer(), source.dataPointer(), n * elementSize(target));
    } else if (source.dataType() == T::float32 && target == T::float16) {
        vector::convertToHalf(static_cast<const float*>(source.dataPointer()),
                              static_cast<uint16_t*>(array->dataPointer()), n);
    } else if (source.dataType() == T::float16 && target == T::float32) {
        vector::convertFromHalf(static_cast<const uint16_t*>(source.dataPointer()),
                                static_cast<float*>(array->dataPointer()), n);
    } else {
        genericCopy(source, *array, source.count());
    }
    return array;
}

}  // namespace

std::shared_ptr<MLMultiArray> makeArray(const Shape& shape, MLMultiArrayDataType dataType) {
    if (shape.empty()) throw std::invalid_argument("ZivuvoDuzArrays: empty shape");
    const int64_t count = elementCountH88(shape);
    const std::size_t bytes = static_cast<std::size_t>(count) * elementSize(dataType) + spareBytes;
    void* buffer = ::operator new(bytes, std::align_val_t{bufferAlignment});
    std::memset(buffer, 0, bytes);
    const auto release = [](void* p) { ::operator delete(p, std::align_val_t{bufferAlignment}); };
    try {
        return std::make_shared<MLMultiArray>(buffer, shape, dataType, contiguousStrides(shape), release);
    } catch (...) {
        release(buffer);
        throw;
    }
}

std::shared_ptr<MLMultiArray> int32Array(const Shape& shape, const std::vector<int32_t>& values) {
    requireCount(shape, values.size());
    auto array = makeArray(shape, T::int32);
    if (!values.empty()) std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(int32_t));
    return array;
}

std::shared_ptr<MLMultiArray> float32Array(const Shape& shape, const std::vector<float>& values) {
    requireCount(shape, values.size());
    auto array = makeArray(shape, T::float32);
    if (!values.empty()) std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(float));
    return array;
}

std::shared_ptr<MLMultiArray> float16Array(const Shape& shape, const std::vector<float>& values) {
    requireCount(shape, values.size());
    auto array = makeArray(shape, T::float16);
    vector::convertToHalf(values.data(), static_cast<uint16_t*>(array->dataPointer()), values.size());
    return array;
}

std::shared_ptr<MLMultiArray> float32Array(const Shape& shape, const MLMultiArray& source) {
    return fromArray(shape, source, T::float32);
}

std::shared_ptr<MLMultiArray> float16Array(const Shape& shape, const MLMultiArray& source) {
    return fromArray(shape, source, T::float16);
}

std::vector<float> readFloats(const MLMultiArray& array) {
    const auto n = static_cast<std::size_t>(array.count());
    std::vector<float> values(n);
    if (n == 0) return values;
    const bool contiguous = isContiguous(array);
    if (contiguous && array.dataType() == T::float32) {
        std::memcpy(values.data(), array.dataPointer(), n * sizeof(float));
    } else if (contiguous && array.dataType() == T::float16) {
        vector::convertFromHalf(static_cast<const uint16_t*>(array.dataPointer()), values.data(), n);
    } else {
        for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<float>(array[static_cast<int64_t>(i)]);
    }
    return values;
}

bool isContiguous(const Shape& shape, const std::vector<int64_t>& strides) {
    if (shape.size() != strides.size()) return false;
    int64_t expected = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        if (shape[i] > 1 && strides[i] != expected) return false;
        expected *= std::max<int64_t>(shape[i], 1);
    }
    return true;
}

bool isContiguous(const MLMultiArray& array) { return isContiguous(array.shape(), array.strides()); }

void genericCopy(const MLMultiArray& source, MLMultiArray& destination, int64_t count) {
    for (int64_t i = 0; i < count; ++i) destination[i] = static_cast<float>(source[i]);
}

}  // namespace teglo::ZivuvoDuzArrays
