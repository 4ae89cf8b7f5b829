#include "DaxelCapture/Source/CaptureCondition.hpp"

#include <chrono>
#include <cmath>
#include <limits>

namespace daxel {

MonotonicClock::Duration asDuration(double seconds) {
    if (!(seconds > 0)) return MonotonicClock::Duration::zero();
    const double ms = std::round(seconds * 1000.0);  // halves away from zero
    constexpr double maxMs = 1e15;                   // far beyond any wait, still representable
    return std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::milliseconds(
        static_cast<int64_t>(std::min(ms, maxMs))));
}

}  // namespace daxel
