#pragma once
// How far back the lists of captures and memories look: a fixed number of seconds ending now
// (not calendar days), or no limit.

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/DateInterval.hpp"

#include <optional>
#include <string_view>

namespace daxel::ui {

enum class TimeWindowFilter { any, day, week, month };
DAXEL_ENUM(TimeWindowFilter, (any, "any"), (day, "day"), (week, "week"), (month, "month"))

constexpr std::string_view title(TimeWindowFilter filter) {
    switch (filter) {
        case TimeWindowFilter::any: return "Any time";
        case TimeWindowFilter::day: return "Last 24 hours";
        case TimeWindowFilter::week: return "Last 7 days";
        case TimeWindowFilter::month: break;
    }
    return "Last 30 days";
}

/// The interval ending at `end`; none for `any`.
inline std::optional<DateInterval> interval(TimeWindowFilter filter, Date end) {
    double seconds = 0;
    switch (filter) {
        case TimeWindowFilter::any: return std::nullopt;
        case TimeWindowFilter::day: seconds = 86'400; break;
        case TimeWindowFilter::week: seconds = 604'800; break;
        case TimeWindowFilter::month: seconds = 2'592'000; break;
    }
    return DateInterval{end.adding(-seconds), seconds};
}

}  // namespace daxel::ui
