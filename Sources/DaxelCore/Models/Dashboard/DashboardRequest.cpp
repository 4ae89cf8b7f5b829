#include "DaxelCore/Models/Dashboard/DashboardRequest.hpp"

#include <algorithm>
#include <cmath>

namespace daxel {

namespace {
constexpr double kHour = 3600;
constexpr double kDay = 86400;
constexpr double kWeek = 604800;
constexpr double kDueSoonHorizon = 259200;
constexpr int64_t kListLimit = 8;
constexpr size_t kTopApps = 3;
}  // namespace

DashboardRequest DashboardRequest::make(Date now, const Calendar& calendar) {
    const Date dayStart = calendar.startOfDay(now);
    const Date nextDay = calendar.addingDays(1, dayStart).value_or(now.adding(kDay));
    const Date weekStart = calendar.addingDays(-7, now).value_or(now.adding(-kWeek));
    return DashboardRequest{now, DateInterval::between(dayStart, std::max(dayStart, nextDay)),
                            DateInterval::between(weekStart, now), kDueSoonHorizon, kListLimit};
}

std::vector<ActivityBucket> todayTimeline(const DashboardRequest& request,
                                          const std::vector<TimelineCapture>& captures) {
    const Date start = request.today.start;
    const Date end = request.today.end();
    if (request.now < start || request.today.duration <= 0) return {};
    const Date upTo = std::min(end, request.now);
    const auto begun = static_cast<int64_t>(std::floor(upTo.secondsSince(start) / kHour)) + 1;
    const auto hoursOfDay = static_cast<int64_t>(std::ceil(request.today.duration / kHour));
    const int64_t count = std::min(begun, hoursOfDay);

    std::vector<std::vector<const TimelineCapture*>> perSlice(static_cast<size_t>(count));
    for (const auto& capture : captures) {
        if (capture.capturedAt < start || capture.capturedAt >= end) continue;
        const auto slice = static_cast<int64_t>(std::floor(capture.capturedAt.secondsSince(start) / kHour));
        if (slice < count) perSlice[static_cast<size_t>(slice)].push_back(&capture);
    }

    std::vector<ActivityBucket> buckets;
    buckets.reserve(perSlice.size());
    for (size_t i = 0; i < perSlice.size(); ++i) {
        auto& inSlice = perSlice[i];
        std::stable_sort(inSlice.begin(), inSlice.end(),
                         [](const TimelineCapture* a, const TimelineCapture* b) { return a->capturedAt < b->capturedAt; });
        // Groups by bundle identifier, or by name for captures without one; the two kinds never merge.
        std::vector<AppCount> groups;
        for (const TimelineCapture* capture : inSlice) {
            const auto& app = capture->app;
            auto group = std::find_if(groups.begin(), groups.end(), [&](const AppCount& g) {
                return app.bundleID ? g.bundleID == app.bundleID : (!g.bundleID && g.appName == app.name);
            });
            if (group == groups.end()) groups.push_back(AppCount{app.bundleID, app.name, 1});
            else ++group->count;
        }
        std::stable_sort(groups.begin(), groups.end(), [](const AppCount& a, const AppCount& b) {
            if (a.count != b.count) return a.count > b.count;
            return a.appName < b.appName;
        });
        if (groups.size() > kTopApps) groups.resize(kTopApps);

        const Date sliceStart = start.adding(static_cast<double>(i) * kHour);
        const Date sliceEnd = std::min(start.adding(static_cast<double>(i + 1) * kHour), end);
        buckets.push_back(ActivityBucket{DateInterval::between(sliceStart, sliceEnd),
                                         static_cast<int64_t>(inSlice.size()), std::move(groups)});
    }
    return buckets;
}

}  // namespace daxel
