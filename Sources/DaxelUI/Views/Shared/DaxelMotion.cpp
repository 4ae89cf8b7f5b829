#include "DaxelUI/Views/Shared/DaxelMotion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace daxel::ui {

namespace {

constexpr double settledWithin = 0.001;

// How far from the end a critically damped spring still is after ωt.
double remaining(double omegaT) { return (1 + omegaT) * std::exp(-omegaT); }

}  // namespace

double DaxelAnimation::value(double progress) const {
    const double p = std::clamp(progress, 0.0, 1.0);
    if (curve == Curve::easeInOut) return p * p * (3 - 2 * p);
    if (curve == Curve::easeOut) return 1 - (1 - p) * (1 - p) * (1 - p);
    const double omega = 2 * std::numbers::pi / response;
    // Scaled so that the settled end lands exactly on 1.
    const double end = 1 - remaining(omega * duration);
    return (1 - remaining(omega * duration * p)) / end;
}

double DaxelMotion::settleDuration(double response) {
    // (1 + x)e^(−x) falls monotonically for x > 0: bisect for the point where it reaches 0.1 %.
    double low = 0, high = 64;
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2;
        (remaining(mid) > settledWithin ? low : high) = mid;
    }
    return high * response / (2 * std::numbers::pi);
}

DaxelAnimation DaxelMotion::spring(double response) {
    return DaxelAnimation{DaxelAnimation::Curve::criticallyDampedSpring, response, settleDuration(response)};
}

const DaxelAnimation& DaxelMotion::expand() {
    static const DaxelAnimation animation = spring(0.38);
    return animation;
}

const DaxelAnimation& DaxelMotion::hover() {
    static const DaxelAnimation animation = spring(0.28);
    return animation;
}

const DaxelAnimation& DaxelMotion::reduced() {
    static const DaxelAnimation animation{DaxelAnimation::Curve::easeInOut, 0, 0.16};
    return animation;
}

}  // namespace daxel::ui
