#pragma once
// Multi-array helpers of the Chatterbox engines: an array read into plain floats in row-major
// order, and a prefill key/value cache copied into the named half-precision buffers of a decode
// model state.

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"
#include "TegloPlatform/ModelRuntime/MLState.hpp"

namespace teglo::ChatterboxMLSupport {

/// Every element in row-major order of the shape, whatever the outer strides. Only float16 and
/// float32 arrays whose innermost stride is 1 are read; anything else is
/// `ChatterboxError::processingFailed`.
std::vector<float> floatBuffer(const MLMultiArray& array);

/// `floatBuffer`, refusing an output of fewer than `needed` values with `processingFailed`
/// naming the stage and the output.
std::vector<float> checkedFloatBuffer(const MLMultiArray& array, const char* stage, const char* name, int64_t needed);

/// A new int32 array [1] holding `value`.
std::shared_ptr<MLMultiArray> int32Scalar(int64_t value);

/// Writes layer i of `kvK` and `kvV` (values i × layerElements ..< (i + 1) × layerElements)
/// into the state buffers "kv_k_<i>" and "kv_v_<i>" as half precision. A buffer the state does
/// not have is left alone. Caches shorter than layerCount × layerElements, and buffers that are
/// not float16 or hold fewer than layerElements values, fail with
/// `ChatterboxError::processingFailed`.
void seedState(MLState& state, const MLMultiArray& kvK, const MLMultiArray& kvV, int64_t layerCount,
               int64_t layerElements);

}  // namespace teglo::ChatterboxMLSupport
