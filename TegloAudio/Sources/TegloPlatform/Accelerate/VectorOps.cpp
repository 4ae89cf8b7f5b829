#include "TegloPlatform/Accelerate/VectorOps.hpp"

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

}  // namespace teglo::vector
