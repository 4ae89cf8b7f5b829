#pragma once
// Vector and matrix routines on float arrays, in the shapes the feature code uses: element-wise
// multiply, square and add, scalar multiply-add and division, a row-major matrix times a vector
// or a matrix, a transpose, the exponential, the largest element, the sum and the root mean
// square.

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
/// C = A B for row-major A of `rows` × `inner`, B of `inner` × `columns` and C of `rows` × `columns`.
void matrixMultiply(const float* a, const float* b, float* c, size_t rows, size_t inner, size_t columns);
/// b = aᵀ for a row-major a of `rows` × `columns` (b is `columns` × `rows`); the two must not overlap.
void transpose(const float* a, float* b, size_t rows, size_t columns);
/// b[i] = e^a[i] in single precision, within one unit in the last place of std::exp over every
/// float (infinities, NaN, overflow to ∞ and the subnormal results included); a and b may be the
/// same array, and the loop runs in vector registers.
void exp(const float* a, float* b, size_t n);
/// b[i] = a[i] / s, divided (not multiplied by 1 / s); a and b may be the same array.
void divide(const float* a, float s, float* b, size_t n);
/// The largest of a[0..n); -∞ for n = 0. A NaN is never the largest.
float maxv(const float* a, size_t n);
/// The sum of a[0..n), accumulated in double precision; 0 for n = 0.
double sum(const float* a, size_t n);
/// The largest of a[0..n) and the lowest index holding it; for n = 0 the value is -∞ and the
/// index 0. A NaN is never the largest.
void maxvi(const float* a, size_t n, float& value, size_t& index);
/// The root of the mean square of a[0..n); 0 for n = 0.
float rmsqv(const float* a, size_t n);

}  // namespace teglo::vector
