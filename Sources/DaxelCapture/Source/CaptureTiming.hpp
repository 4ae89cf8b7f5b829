#pragma once
// The context capture source's constants: debounce, latency caps, settle delay and the poll.

#include "DaxelCapture/Change/AdaptivePollingSchedule.hpp"

#include <algorithm>
#include <cmath>

namespace daxel {

struct CaptureTiming {
    double eventDebounce = 0.6;
    double maximumEventLatency = 4.0;
    double maximumIdleEventLatency = 60.0;
    double eventBackoffFactor = 2.0;
    double activationSettleDelay = 0.25;
    AdaptivePollingSchedule polling = AdaptivePollingSchedule::standard;

    CaptureTiming(double eventDebounce, double maximumEventLatency, double maximumIdleEventLatency,
                  double eventBackoffFactor, double activationSettleDelay, AdaptivePollingSchedule polling)
        : eventDebounce(eventDebounce),
          maximumEventLatency(std::max(maximumEventLatency, eventDebounce)),
          maximumIdleEventLatency(std::max(maximumIdleEventLatency, this->maximumEventLatency)),
          eventBackoffFactor(std::isnan(eventBackoffFactor) ? 1.0 : std::max(eventBackoffFactor, 1.0)),
          activationSettleDelay(activationSettleDelay),
          polling(polling) {}

    static const CaptureTiming standard;
    bool operator==(const CaptureTiming&) const = default;
};
inline const CaptureTiming CaptureTiming::standard{0.6, 4.0, 60.0, 2.0, 0.25, AdaptivePollingSchedule::standard};

}  // namespace daxel
