#pragma once
// The turning of Rader Ivadev's logo as a function of time: one full turn every 1.2 s while it
// works, then an ease-out forward to the next multiple of 45° over 0.35 s, resting there. The
// time is always given, so the angle of any moment can be asked for; nothing here runs a clock.

#include "DaxelCore/Support/MonotonicClock.hpp"

#include <chrono>
#include <optional>

namespace daxel::ui {

class SpinningLogo {
public:
    using Instant = MonotonicClock::Instant;

    static constexpr double secondsPerTurn = 1.2;
    static constexpr double settleSeconds = 0.35;
    /// How long after turning stops the settle is cleared.
    static constexpr std::chrono::milliseconds settleHold{400};

    struct Settle {
        double from = 0;
        double to = 0;
        Instant start{};
        bool operator==(const Settle&) const = default;
    };

    /// The angle in degrees (clockwise on screen) at `now`.
    double angle(Instant now) const;
    /// Starts turning from the angle reached at `now` (also mid-settle).
    void begin(Instant now);
    /// Stops turning and settles forward to the next multiple of 45°; the caller clears the
    /// settle `settleHold` later.
    void end(Instant now);
    void clearSettle() { settle_.reset(); }

    /// Turning or settling: a redraw clock is needed.
    bool isMoving() const { return spinStart_.has_value() || settle_.has_value(); }
    bool isTurning() const { return spinStart_.has_value(); }
    double baseAngle() const { return baseAngle_; }
    const std::optional<Settle>& settle() const { return settle_; }

    /// The smallest multiple of 45 at or above `degrees`.
    static double nextRestingAngle(double degrees);

private:
    std::optional<Instant> spinStart_;
    double baseAngle_ = 0;
    std::optional<Settle> settle_;
};

}  // namespace daxel::ui
