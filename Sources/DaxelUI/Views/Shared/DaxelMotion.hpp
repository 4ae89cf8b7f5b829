#pragma once
// The panel's animations. The springs are critically damped: the value travels
// 1 − (1 + ωt)·e^(−ωt) of the way, ω = 2π / response, and counts as settled within 0.1 % of the
// end. With Reduce Motion on, views use `reduced`, an ease in and out over 0.16 s.

namespace daxel::ui {

struct DaxelAnimation {
    enum class Curve { criticallyDampedSpring, easeInOut, easeOut };
    Curve curve = Curve::easeInOut;
    double response = 0;  ///< seconds, for the spring
    double duration = 0;  ///< seconds until settled

    /// The share of the way travelled at `progress` (0…1 of `duration`); 1 at the end.
    double value(double progress) const;
    bool operator==(const DaxelAnimation&) const = default;
};

class DaxelMotion {
public:
    DaxelMotion() = delete;

    static const DaxelAnimation& expand();   ///< response 0.38 s
    static const DaxelAnimation& hover();    ///< response 0.28 s
    static const DaxelAnimation& reduced();  ///< 0.16 s ease in and out

    /// The critically damped spring of that response.
    static DaxelAnimation spring(double response);
    /// The time a critically damped spring of that response takes to come within 0.1 % of its
    /// end.
    static double settleDuration(double response);
};

}  // namespace daxel::ui
