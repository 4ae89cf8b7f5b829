#include "TegloPlatform/Accelerate/VectorOps.hpp"

#include <cmath>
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
