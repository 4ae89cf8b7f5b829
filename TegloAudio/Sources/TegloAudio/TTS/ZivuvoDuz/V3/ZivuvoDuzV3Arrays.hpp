#pragma once
// Multi-arrays of the v3 pipeline: int32, float16 and float32 arrays of a shape from values,
// same-count float16 and float32 copies of another array, and any array read back as floats.
// The moves are the stage chain's (byte copies and one-pass half conversions for contiguous
// floats, element by element otherwise); a count that does not fill the shape is a bad input or
// model output, reported as ZivuvoDuzV3Error::InvalidInput.

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::ZivuvoDuzV3Arrays {

using Shape = std::vector<int64_t>;

/// Product of the dimensions; an empty shape counts one element.
int64_t elementCount(const Shape& shape);

std::shared_ptr<MLMultiArray> int32Array(const Shape& shape, const std::vector<int32_t>& values);
std::shared_ptr<MLMultiArray> float16Array(const Shape& shape, const std::vector<float>& values);
std::shared_ptr<MLMultiArray> float32Array(const Shape& shape, const std::vector<float>& values);
std::shared_ptr<MLMultiArray> float16Array(const Shape& shape, const MLMultiArray& source);
std::shared_ptr<MLMultiArray> float32Array(const Shape& shape, const MLMultiArray& source);
std::vector<float> readFloats(const MLMultiArray& array);

/// Same-shape copies.
std::shared_ptr<MLMultiArray> halfCopy(const MLMultiArray& source);
std::shared_ptr<MLMultiArray> singleCopy(const MLMultiArray& source);

}  // namespace teglo::ZivuvoDuzV3Arrays
