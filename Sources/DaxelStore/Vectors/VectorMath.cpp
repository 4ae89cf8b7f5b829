#include "DaxelStore/Vectors/VectorMath.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace daxel::VectorMath {

std::vector<uint8_t> encode(std::span<const float> vector) {
    std::vector<uint8_t> out(vector.size() * 4);
    if constexpr (std::endian::native == std::endian::little) {
        if (!vector.empty()) std::memcpy(out.data(), vector.data(), out.size());
    } else {
        for (size_t i = 0; i < vector.size(); ++i) {
            uint32_t bits = std::bit_cast<uint32_t>(vector[i]);
            for (int b = 0; b < 4; ++b) out[i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(bits >> (8 * b));
        }
    }
    return out;
}

std::optional<std::vector<float>> normalized(std::span<const float> vector) {
    if (vector.empty()) return std::nullopt;
    float sum = 0;
    for (float v : vector) {
        if (!std::isfinite(v)) return std::nullopt;
        sum += v * v;
    }
    if (!(sum > 0)) return std::nullopt;
    float root = std::sqrt(sum);
    if (!std::isfinite(root)) return std::nullopt;
    std::vector<float> out(vector.begin(), vector.end());
    for (float& v : out) v /= root;
    return out;
}

bool appendDecoded(std::span<const uint8_t> bytes, int64_t dimensions, std::vector<float>& out) {
    if (dimensions <= 0 || bytes.size() != static_cast<size_t>(dimensions) * 4) return false;
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(dimensions));
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data() + start, bytes.data(), bytes.size());
    } else {
        for (size_t i = 0; i < static_cast<size_t>(dimensions); ++i) {
            uint32_t bits = 0;
            for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(bytes[i * 4 + static_cast<size_t>(b)]) << (8 * b);
            out[start + i] = std::bit_cast<float>(bits);
        }
    }
    return true;
}

namespace {
// Eight independent partial sums per row keep the loop free of a serial dependency, so the
// compiler turns it into vector multiply-adds without reordering across lanes by itself.
template <size_t Lanes>
inline float dot(const float* a, const float* q, size_t n) {
    float acc[Lanes] = {};
    size_t j = 0;
    for (; j + Lanes <= n; j += Lanes)
        for (size_t k = 0; k < Lanes; ++k) acc[k] += a[j + k] * q[j + k];
    float sum = 0;
    for (size_t k = 0; k < Lanes; ++k) sum += acc[k];
    for (; j < n; ++j) sum += a[j] * q[j];
    return sum;
}
}  // namespace

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
void scoreRows(std::span<const float> matrix, size_t rows, size_t dimensions, std::span<const float> query,
               std::span<float> scores) {
    const float* m = matrix.data();
    const float* q = query.data();
    for (size_t i = 0; i < rows; ++i) scores[i] = dot<16>(m + i * dimensions, q, dimensions);
}

}  // namespace daxel::VectorMath
