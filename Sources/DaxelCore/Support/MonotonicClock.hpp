#pragma once
// Monotonic time for intervals, timeouts and throttles (wall time is WallClock's).

#include <chrono>

namespace daxel {

class MonotonicClock {
public:
    using Instant = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~MonotonicClock() = default;
    virtual Instant now() const = 0;
};

class SystemMonotonicClock final : public MonotonicClock {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace daxel
