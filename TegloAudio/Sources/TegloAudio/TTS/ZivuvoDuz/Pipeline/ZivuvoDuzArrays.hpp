#pragma once
// How the stage chain moves numbers in and out of multi-arrays: zero-filled row-major arrays
// with 64-byte aligned buffers and 16384 spare bytes, builders from value lists or from another
// array, and reading any array back as floats. Contiguous float16 and float32 take byte copies
// or one-pass conversions; strided or other types go element by element.

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::ZivuvoDuzArrays {

using Shape = std::vector<int64_t>;

/// Spare bytes beyond the data of every array `makeArray` makes.
inline constexpr std::size_t spareBytes = 16384;
inline constexpr std::size_t bufferAlignment = 64;

/// Throws std::invalid_argument for an empty shape or a negative size.
std::shared_ptr<MLMultiArray> makeArray(const Shape& shape, MLMultiArrayDataType dataType);

// Every builder throws std::invalid_argument when the shape's element count differs from the
// number of source values, before anything is copied.
std::shared_ptr<MLMultiArray> int32Array(const Shape& shape, const std::vector<int32_t>& values);
std::shared_ptr<MLMultiArray> float32Array(const Shape& shape, const std::vector<float>& values);
std::shared_ptr<MLMultiArray> float16Array(const Shape& shape, const std::vector<float>& values);
std::shared_ptr<MLMultiArray> float32Array(const Shape& shape, const MLMultiArray& source);
std::shared_ptr<MLMultiArray> float16Array(const Shape& shape, const MLMultiArray& source);

std::vector<float> readFloats(const MLMultiArray& array);

/// Row-major strides, where a dimension of size 0 or 1 may carry any stride.
bool isContiguous(const Shape& shape, const std::vector<int64_t>& strides);
bool isContiguous(const MLMultiArray& array);
/// Element by element by linear index, through each element's value.
void genericCopy(const MLMultiArray& source, MLMultiArray& destination, int64_t count);

}  // namespace teglo::ZivuvoDuzArrays
