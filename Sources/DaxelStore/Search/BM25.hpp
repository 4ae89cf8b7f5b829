#pragma once
// FTS5's bm25, which the store ranks by (k1 1.2, b 0.75, an idf that never falls below 1e-6),
// written as FTS5 writes it, for those that must score or bound a row exactly as it does: the
// ceiling of a row's score (RankBound) and the Xapian index's ranking (StoreBM25, TextSearch).

#include <cmath>
#include <cstdint>

namespace daxel::BM25 {

inline constexpr double k1 = 1.2;
inline constexpr double b = 0.75;

/// The idf of a term in `rowsWithTerm` of `rows` rows.
inline double inverseFrequency(int64_t rows, int64_t rowsWithTerm) {
    const double idf =
        std::log((static_cast<double>(rows - rowsWithTerm) + 0.5) / (static_cast<double>(rowsWithTerm) + 0.5));
    return idf <= 0.0 ? 1e-6 : idf;
}

/// One term's share of a row's score: the sum of these over the question's terms in their
/// order is FTS5's score bit for bit.
inline double termScore(double idf, double frequency, double length, double averageLength) {
    return idf * ((frequency * (k1 + 1.0)) / (frequency + k1 * (1 - b + b * length / averageLength)));
}

}  // namespace daxel::BM25
