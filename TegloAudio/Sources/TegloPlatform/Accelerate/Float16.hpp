#pragma once
// Planar single-precision to half-precision conversion (IEEE binary16, round to nearest even).

#include <cstddef>
#include <cstdint>

namespace teglo::vector {

/// Converts `n` floats from `source` into `n` half-precision values at `destination`.
void convertToHalf(const float* source, uint16_t* destination, size_t n);

}  // namespace teglo::vector
