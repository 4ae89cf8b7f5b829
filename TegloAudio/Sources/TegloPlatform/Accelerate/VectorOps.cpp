#include "TegloPlatform/Accelerate/VectorOps.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace teglo::vector {

void multiply(const float* a, const float* b, float* c, size_t n) {
    for (size_t i = 0; i < n; ++i) c[i] = a[i] * b[i];
}

void square(const float* a, float* b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = a[i] * a[i];
}

void add(const float* a, const float* b, float* c, size_t n) {
    for (size_t i = 0; i < n; ++i) c[i] = a[i] + b[i];
}

void scalarMultiplyAdd(const float* a, float s, const float* c, float* d, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = a[i] * s + c[i];
}

void matrixVector(const float* m, size_t rows, size_t columns, const float* x, float* y) {
    // Eight running sums per row, which the compiler keeps in vector registers.
    for (size_t r = 0; r < rows; ++r) {
        const float* row = m + r * columns;
        float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        size_t k = 0;
        for (; k + 8 <= columns; k += 8)
            for (size_t j = 0; j < 8; ++j) acc[j] += row[k + j] * x[k + j];
        float sum = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
        for (; k < columns; ++k) sum += row[k] * x[k];
        y[r] = sum;
    }
}

void matrixMultiply(const float* a, const float* b, float* c, size_t rows, size_t inner, size_t columns) {
    // Row by row, each row of B scaled into the row of C in turn, so every access runs along memory.
    for (size_t r = 0; r < rows; ++r) {
        float* out = c + r * columns;
        for (size_t j = 0; j < columns; ++j) out[j] = 0.0f;
        for (size_t k = 0; k < inner; ++k) {
            const float scale = a[r * inner + k];
            const float* row = b + k * columns;
            for (size_t j = 0; j < columns; ++j) out[j] += scale * row[j];
        }
    }
}

void transpose(const float* a, float* b, size_t rows, size_t columns) {
    for (size_t r = 0; r < rows; ++r)
        for (size_t col = 0; col < columns; ++col) b[col * rows + r] = a[r * columns + col];
}

// The exponential, the sum and the division are built twice, for AVX2 and for the baseline, the faster picked
// when the program loads. Neither build fuses a multiply and an add, so both give the same
// results bit for bit.
#if defined(__x86_64__) && defined(__GNUC__)
#define ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define ALSO_FOR_AVX2
#endif

ALSO_FOR_AVX2 void exp(const float* a, float* b, size_t n) {
    // e^x = 2^k e^r with k = round(x / ln 2) and |r| <= ln 2 / 2: r by a two-part ln 2, e^r by a
    // degree-7 polynomial, 2^k built in the exponent bits. 2^k is applied as two halves so that
    // both stay normal down to the smallest subnormal result; the inputs are clamped to where
    // the result is 0 or ∞ anyway, and a NaN passes the clamps and stays NaN. Branch-free and
    // without trapping comparisons (this unit compiles with -fno-trapping-math), so it vectorises.
    constexpr float lowest = -104.0f, highest = 88.8f;
    constexpr float log2e = 1.44269504088896341f, ln2High = 0.693359375f, ln2Low = -2.12194440e-4f;
    constexpr float shifter = 12582912.0f;  // 1.5 × 2^23: adding it rounds to an integer
    constexpr uint32_t shifterBits = std::bit_cast<uint32_t>(shifter);
    for (size_t i = 0; i < n; ++i) {
        float x = a[i];
        x = x < lowest ? lowest : x;
        x = x > highest ? highest : x;
        const float shifted = x * log2e + shifter;
        const float k = shifted - shifter;
        const float r = (x - k * ln2High) - k * ln2Low;
        float p = 1.9875691500e-4f;
        p = p * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        p = p * r * r + r + 1.0f;
        // k in [-150, 128] as the low bits of `shifted`, split into two halves of at most 75.
        const uint32_t kBits = std::bit_cast<uint32_t>(shifted) - shifterBits;
        const uint32_t half = static_cast<uint32_t>(static_cast<int32_t>(kBits) >> 1);
        const float first = std::bit_cast<float>((half + 127u) << 23);
        const float second = std::bit_cast<float>((kBits - half + 127u) << 23);
        b[i] = p * first * second;
    }
}

ALSO_FOR_AVX2 void divide(const float* a, float s, float* b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = a[i] / s;
}

float maxv(const float* a, size_t n) {
    // Two vectors of running maxima; x > m ? x : m keeps m when x is NaN, as the tail does.
    typedef float Lanes __attribute__((vector_size(16)));
    constexpr float none = -std::numeric_limits<float>::infinity();
    Lanes m0 = {none, none, none, none}, m1 = m0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Lanes x0, x1;
        std::memcpy(&x0, a + i, sizeof x0);
        std::memcpy(&x1, a + i + 4, sizeof x1);
        m0 = x0 > m0 ? x0 : m0;
        m1 = x1 > m1 ? x1 : m1;
    }
    float m = none;
    for (int k = 0; k < 4; ++k) {
        m = m0[k] > m ? m0[k] : m;
        m = m1[k] > m ? m1[k] : m;
    }
    for (; i < n; ++i) m = a[i] > m ? a[i] : m;
    return m;
}

ALSO_FOR_AVX2 double sum(const float* a, size_t n) {
    double lanes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (size_t k = 0; k < 8; ++k) lanes[k] += a[i + k];
    double s = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; i < n; ++i) s += a[i];
    return s;
}

void maxvi(const float* a, size_t n, float& value, size_t& index) {
    value = -std::numeric_limits<float>::infinity();
    index = 0;
    bool found = false;
    for (size_t i = 0; i < n; ++i)
        if (a[i] > value || (!found && a[i] == value)) {
            value = a[i];
            index = i;
            found = true;
        }
}

float rmsqv(const float* a, size_t n) {
    if (n == 0) return 0;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(a[i]) * a[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

}  // namespace teglo::vector
