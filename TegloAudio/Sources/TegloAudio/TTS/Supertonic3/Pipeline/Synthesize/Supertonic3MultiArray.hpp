#pragma once
// Plain number lists to and from model arrays: new arrays filled in one block copy, and any
// array's elements read back as 32-bit floats.

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::Supertonic3MultiArray {

/// A new array of `shape` holding the values in order; a value count other than the shape's
/// product throws `invalidTensorShape` for "makeFloat32" / "makeInt32".
std::shared_ptr<MLMultiArray> makeFloat32(const std::vector<float>& values, const std::vector<int64_t>& shape);
std::shared_ptr<MLMultiArray> makeInt32(const std::vector<int32_t>& values, const std::vector<int64_t>& shape);

/// Every element in row-major order as a 32-bit float.
std::vector<float> extractFloats(const MLMultiArray& array);

}  // namespace teglo::Supertonic3MultiArray
