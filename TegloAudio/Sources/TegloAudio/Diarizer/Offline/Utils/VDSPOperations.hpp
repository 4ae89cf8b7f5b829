#pragma once
// Vector operations of the diarizers, on CBLAS.

#include <span>
#include <vector>

namespace teglo::VDSPOperations {

/// The values scaled to unit Euclidean length (1 / max(length, 1e-12)); empty stays empty and
/// all zeros stay zeros.
std::vector<float> l2Normalize(std::span<const float> values);

/// ln Σ exp(x) in single precision, shifted by the largest value (the first of equal maxima);
/// −infinity for no values.
float logSumExp(std::span<const float> values);

}  // namespace teglo::VDSPOperations
