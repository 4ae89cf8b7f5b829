#pragma once
// How big and how opaque a node is drawn: radius from its degree, opacity from its confidence.
// Shared by the simulation (collision discs) and the render plan.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace daxel::GraphNodeMetrics {

inline constexpr double minimumRadius = 4;
inline constexpr double maximumRadius = 14;
inline constexpr double lowConfidence = 0.5;

/// 4 + 1.6 √degree, at most 14.
inline double radius(int64_t degree) {
    return std::min(minimumRadius + 1.6 * std::sqrt(static_cast<double>(std::max<int64_t>(degree, 0))),
                    maximumRadius);
}

/// 0.45 + 0.7 × confidence below 0.5; full opacity from 0.5 on and for a confidence that is not a number.
inline double opacity(double confidence) {
    if (confidence < lowConfidence) return 0.45 + 2 * (0.35 * std::max(confidence, 0.0));
    return 1;
}

}  // namespace daxel::GraphNodeMetrics
