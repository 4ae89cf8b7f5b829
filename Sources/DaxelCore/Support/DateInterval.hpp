#pragma once
// A span of time: a start and a length in seconds. Coded in the platform's standard form for
// intervals, {"start": <date>, "duration": <seconds>}, the date in the coder's date form.

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel {

struct DateInterval {
    Date start;
    double duration = 0;

    static DateInterval between(Date start, Date end) { return {start, end.secondsSince(start)}; }
    Date end() const { return start.adding(duration); }
    /// True when the date lies within the interval, both ends included.
    bool contains(Date d) const { return d >= start && d <= end(); }

    bool operator==(const DateInterval&) const = default;
};
DAXEL_RECORD(DateInterval, start, duration)

}  // namespace daxel
