#include "TegloPlatform/Accelerate/VectorOps.hpp"

#include <cblas.h>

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
    if (rows == 0) return;
    if (columns == 0) {
        for (size_t r = 0; r < rows; ++r) y[r] = 0;
        return;
    }
    cblas_sgemv(CblasRowMajor, CblasNoTrans, static_cast<blasint>(rows), static_cast<blasint>(columns), 1.0f, m,
                static_cast<blasint>(columns), x, 1, 0.0f, y, 1);
}

}  // namespace teglo::vector
