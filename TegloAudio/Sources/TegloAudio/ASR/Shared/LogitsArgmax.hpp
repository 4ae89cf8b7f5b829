#pragma once
// The best-scoring token of every frame of a 1 × frames × vocabulary score array.

#include <cstdint>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::LogitsArgmax {

/// An IEEE 754 half-precision value widened exactly to single precision.
float widenHalf(uint16_t half);

/// One id per frame for the first `frames` frames; the lowest id wins ties. Float32 scores are
/// read in place, any other type as 16-bit floats. Frames beyond the
/// array's are not read.
std::vector<int64_t> argmaxPerFrame(const MLMultiArray& logits, int64_t frames);

}  // namespace teglo::LogitsArgmax
