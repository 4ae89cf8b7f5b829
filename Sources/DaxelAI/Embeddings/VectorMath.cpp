#include "DaxelAI/Embeddings/VectorMath.hpp"

#include <algorithm>
#include <cmath>

namespace daxel::VectorMath {

std::vector<float> normalized(const std::vector<float>& vector) {
    if (vector.empty()) return {};
    float sumOfSquares = 0;
    for (float v : vector) sumOfSquares += v * v;
    const float length = std::sqrt(sumOfSquares);
    if (!(sumOfSquares > 0) || !std::isfinite(length)) return std::vector<float>(vector.size(), 0.0f);
    std::vector<float> out;
    out.reserve(vector.size());
    for (float v : vector) out.push_back(v / length);
    return out;
}

float dot(const std::vector<float>& a, const std::vector<float>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    float sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace daxel::VectorMath
