#include "DaxelUI/FieldAssist/Views/SpinningLogo.hpp"

#include <algorithm>
#include <cmath>

namespace daxel::ui {

namespace {

double secondsBetween(MonotonicClock::Instant from, MonotonicClock::Instant to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

double SpinningLogo::angle(Instant now) const {
    if (spinStart_) return baseAngle_ + secondsBetween(*spinStart_, now) / secondsPerTurn * 360.0;
    if (settle_) {
        const double p = std::clamp(secondsBetween(settle_->start, now) / settleSeconds, 0.0, 1.0);
        const double rest = 1 - p;
        return settle_->from + (settle_->to - settle_->from) * (1 - rest * rest * rest);
    }
    return baseAngle_;
}

void SpinningLogo::begin(Instant now) {
    const double a = angle(now);
    baseAngle_ = std::fmod(a, 360.0);
    settle_.reset();
    spinStart_ = now;
}

void SpinningLogo::end(Instant now) {
    const double a = angle(now);
    spinStart_.reset();
    const double target = nextRestingAngle(a);
    baseAngle_ = std::fmod(target, 360.0);
    settle_ = Settle{a, target, now};
}

double SpinningLogo::nextRestingAngle(double degrees) {
    // A hair's tolerance, so an angle that is a multiple up to rounding stays where it is.
    const double steps = degrees / 45.0;
    const double nearest = std::round(steps);
    if (std::abs(steps - nearest) < 1e-9) return nearest * 45.0;
    return std::ceil(steps) * 45.0;
}

}  // namespace daxel::ui
