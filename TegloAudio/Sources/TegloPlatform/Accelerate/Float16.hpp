#pragma once
// Planar single-precision to half-precision conversion (IEEE binary16, round to nearest even)
// and back (exact).

#include <cstddef>
#include <cstdint>

namespace teglo::vector {

/// Converts `n` floats from `source` into `n` half-precision values at `destination`.
void convertToHalf(const float* source, uint16_t* destination, size_t n);
/// Converts `n` half-precision values from `source` into `n` floats at `destination`; every
/// half value, subnormals, infinities and NaNs among them, has an exact float.
void convertFromHalf(const uint16_t* source, float* destination, size_t n);

}  // namespace teglo::vector
