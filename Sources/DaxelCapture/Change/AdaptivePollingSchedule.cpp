#include "DaxelCapture/Change/AdaptivePollingSchedule.hpp"

#include <algorithm>
#include <cmath>

namespace daxel {

namespace {
double atLeastOne(double factor) { return std::isnan(factor) ? 1.0 : std::max(factor, 1.0); }
}  // namespace

AdaptivePollingSchedule::AdaptivePollingSchedule(double base, double maximum, double observed, double backoff,
                                                 double lowPower)
    : baseInterval(base),
      maximumInterval(std::max(maximum, base)),
      observedAppInterval(observed),
      backoffFactor(atLeastOne(backoff)),
      lowPowerFactor(atLeastOne(lowPower)),
      currentInterval_(base) {}

void AdaptivePollingSchedule::recordPoll(bool foundChange) {
    currentInterval_ = foundChange ? baseInterval : std::min(currentInterval_ * backoffFactor, maximumInterval);
}

double AdaptivePollingSchedule::nextInterval(bool observersActive, bool lowPower) const {
    double interval = currentInterval_;
    if (observersActive) interval = std::max(interval, observedAppInterval);
    interval = std::min(interval, maximumInterval);
    if (lowPower) interval *= lowPowerFactor;
    return interval;
}

}  // namespace daxel
