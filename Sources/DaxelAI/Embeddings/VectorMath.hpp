#pragma once
// The vector arithmetic of embeddings: unit length and the dot product, which of two unit
// vectors is their cosine similarity.

#include <vector>

namespace daxel::VectorMath {

/// The vector scaled to unit length; empty for empty, zeros when its length is zero, infinite
/// or not a number.
std::vector<float> normalized(const std::vector<float>& vector);
/// The sum of the products over the shorter vector's length, in single precision; 0 when
/// either is empty.
float dot(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace daxel::VectorMath
