#pragma once
// How long the safety-net poll waits before its next reading: quickly after a change, slower
// while nothing changes, relaxed while change notifications flow, stretched in low-power mode.

namespace daxel {

class AdaptivePollingSchedule {
public:
    double baseInterval = 3.0;
    double maximumInterval = 30.0;
    double observedAppInterval = 15.0;
    double backoffFactor = 1.6;
    double lowPowerFactor = 2.0;

    AdaptivePollingSchedule(double baseInterval, double maximumInterval, double observedAppInterval,
                            double backoffFactor, double lowPowerFactor);
    static const AdaptivePollingSchedule standard;

    void recordPoll(bool foundChange);
    void recordActivity() { currentInterval_ = baseInterval; }
    double nextInterval(bool observersActive, bool lowPower) const;
    double currentInterval() const { return currentInterval_; }

    bool operator==(const AdaptivePollingSchedule&) const = default;

private:
    double currentInterval_ = 3.0;
};
inline const AdaptivePollingSchedule AdaptivePollingSchedule::standard{3.0, 30.0, 15.0, 1.6, 2.0};

}  // namespace daxel
