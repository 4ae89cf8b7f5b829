#pragma once
// What one dashboard refresh asks for, and the hour slices of today's timeline.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/DateInterval.hpp"

namespace daxel {

struct DashboardRequest {
    Date now;             ///< the instant the dashboard is computed for
    DateInterval today;   ///< the calendar day holding `now`, to the start of the next day
    DateInterval week;    ///< from the same time of day seven calendar days back, up to `now`
    double dueSoonHorizon = 0;  ///< seconds ahead an open commitment counts as due soon
    int64_t listLimit = 0;      ///< the most rows of each list but the timeline

    /// The standard request: the day and week by the calendar's days (a day may last 23 or 25
    /// hours), a three-day horizon and eight rows. Where the calendar gives no date it falls
    /// back to 86400 seconds after `now` and 604800 seconds before it.
    static DashboardRequest make(Date now, const Calendar& calendar);

    bool operator==(const DashboardRequest&) const = default;
};
DAXEL_RECORD(DashboardRequest, now, today, week, dueSoonHorizon, listLimit)

/// One app and how many captures it had.
struct AppCount {
    std::optional<std::string> bundleID;  ///< absent when its captures carried none
    std::string appName;
    int64_t count = 0;
    bool operator==(const AppCount&) const = default;
};
DAXEL_RECORD(AppCount, bundleID, appName, count)

/// One hour slice of today's timeline.
struct ActivityBucket {
    DateInterval interval;
    int64_t sourceCount = 0;
    std::vector<AppCount> topApps;  ///< at most three, busiest first
    bool operator==(const ActivityBucket&) const = default;
};
DAXEL_RECORD(ActivityBucket, interval, sourceCount, topApps)

/// One stored capture as the timeline counts it.
struct TimelineCapture {
    Date capturedAt;
    AppIdentity app;
};

/// Today's hour slices for the request: one for each hour of `today` begun by `now` (never more
/// than the hours of the day), each with its captures counted and its three busiest apps.
/// Captures outside `today` or in a later hour are in no slice.
std::vector<ActivityBucket> todayTimeline(const DashboardRequest& request, const std::vector<TimelineCapture>& captures);

}  // namespace daxel
