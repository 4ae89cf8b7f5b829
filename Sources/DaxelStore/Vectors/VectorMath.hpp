#pragma once
// The vector blob of the `embeddings` table (little-endian single-precision floats, nothing
// else), unit-length normalisation and the scoring of a query against a row-major matrix.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace daxel::VectorMath {

/// Four little-endian bytes per float, in order.
std::vector<uint8_t> encode(std::span<const float> vector);

/// The vector scaled to unit Euclidean length; none when it is empty, holds a NaN or an
/// infinity, is all zeros, or its sum of squares overflows single precision.
std::optional<std::vector<float>> normalized(std::span<const float> vector);

/// Appends `dimensions` floats decoded from `bytes` to `out` and answers true, when
/// `dimensions` is positive and the blob holds exactly 4 × `dimensions` bytes; otherwise
/// leaves `out` alone and answers false.
bool appendDecoded(std::span<const uint8_t> bytes, int64_t dimensions, std::vector<float>& out);

/// scores[i] = the dot product of row i of the `rows` × `dimensions` row-major `matrix` with
/// `query`, in single precision: one pass over the matrix.
void scoreRows(std::span<const float> matrix, size_t rows, size_t dimensions, std::span<const float> query,
               std::span<float> scores);

}  // namespace daxel::VectorMath
