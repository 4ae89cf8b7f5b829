#pragma once
// Vector and matrix routines on float arrays, in the shapes the feature code uses: element-wise
// multiply, square and add, scalar multiply-add, and a row-major matrix times a vector.

#include <cstddef>

namespace teglo::vector {

/// c[i] = a[i] × b[i]
void multiply(const float* a, const float* b, float* c, size_t n);
/// b[i] = a[i]²
void square(const float* a, float* b, size_t n);
/// c[i] = a[i] + b[i]
void add(const float* a, const float* b, float* c, size_t n);
/// d[i] = a[i] × s + c[i]
void scalarMultiplyAdd(const float* a, float s, const float* c, float* d, size_t n);
/// y = M x for a row-major M of `rows` × `columns`.
void matrixVector(const float* m, size_t rows, size_t columns, const float* x, float* y);

}  // namespace teglo::vector
