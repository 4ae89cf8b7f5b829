#include <gtest/gtest.h>

#include "DaxelCore/Models/Dashboard/DashboardRequest.hpp"
#include "RecordCodingCheck.hpp"

namespace daxel {
namespace {

constexpr double kHour = 3600;

TEST(DashboardRequest, CalendarDaysInTwoTimeZonesAcrossClockChanges) {
    // Instants in seconds since 2001; `now` is 15:20 local time (00:00 for the last rows).
    struct Case {
        const char* zone;
        const char* day;
        double now, todayStart, hours, weekStart;
    } cases[] = {
        {"America/New_York", "spring forward", 731791200, 731739600, 23, 731190000},
        {"America/New_York", "fall back", 752358000, 752299200, 25, 751749600},
        {"America/New_York", "ordinary", 739912800, 739857600, 24, 739308000},
        {"Europe/Berlin", "spring forward", 733584000, 733532400, 23, 732982800},
        {"Europe/Berlin", "fall back", 751731600, 751672800, 25, 751123200},
        {"Europe/Berlin", "ordinary", 739891200, 739836000, 24, 739286400},
        {"Europe/Berlin", "midnight", 739836000, 739836000, 24, 739836000 - 7 * 24 * kHour},
        {"UTC", "ordinary", 739891200, 739843200, 24, 739891200 - 7 * 24 * kHour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.day);
        const GregorianCalendar calendar(TimeZone{c.zone});
        const auto r = DashboardRequest::make(Date(c.now), calendar);
        EXPECT_EQ(r.now, Date(c.now));
        EXPECT_EQ(r.today.start, Date(c.todayStart));
        EXPECT_EQ(r.today.duration, c.hours * kHour);
        EXPECT_EQ(r.week.start, Date(c.weekStart));
        EXPECT_EQ(r.week.end(), Date(c.now));
        EXPECT_EQ(r.dueSoonHorizon, 259200);
        EXPECT_EQ(r.listLimit, 8);
    }
    // An unknown zone reads as UTC.
    EXPECT_EQ(DashboardRequest::make(Date(739891200), GregorianCalendar(TimeZone{"Nowhere/City"})),
              DashboardRequest::make(Date(739891200), GregorianCalendar(TimeZone::utc())));
    // The same instant starts its day elsewhere in another zone.
    EXPECT_NE(DashboardRequest::make(Date(739891200), GregorianCalendar(TimeZone{"America/New_York"})).today,
              DashboardRequest::make(Date(739891200), GregorianCalendar(TimeZone{"Europe/Berlin"})).today);
}

/// A calendar that knows where days start but gives no other date.
class DaylessCalendar final : public Calendar {
public:
    Date startOfDay(Date d) const override { return Date(d.secondsSince2001 - 1000); }
    std::optional<Date> addingDays(int64_t, Date) const override { return std::nullopt; }
};

TEST(DashboardRequest, FallsBackToFixedSpansWithoutCalendarDates) {
    const auto r = DashboardRequest::make(Date(50000), DaylessCalendar());
    EXPECT_EQ(r.today.start, Date(49000));
    EXPECT_EQ(r.today.end(), Date(50000 + 86400));
    EXPECT_EQ(r.week.start, Date(50000 - 604800));
    EXPECT_EQ(r.week.end(), Date(50000));
}

TEST(DashboardRequest, StoredForm) {
    const DashboardRequest r{Date(100), DateInterval{Date(50), 86400}, DateInterval{Date(-500), 600}, 259200, 8};
    testing::checkRecordCoding(r, R"({"dueSoonHorizon":259200,"listLimit":8,"now":100,)"
                                  R"("today":{"duration":86400,"start":50},"week":{"duration":600,"start":-500}})");
    testing::checkRecordCoding(AppCount{std::nullopt, "Notes", 2}, R"({"appName":"Notes","count":2})", {"bundleID"});
}

DashboardRequest dayOf(double start, double hours, double now) {
    return DashboardRequest{Date(now), DateInterval{Date(start), hours * kHour}, DateInterval{Date(0), 0}, 0, 8};
}

TimelineCapture capture(double at, std::optional<std::string> bundle, std::string name) {
    return TimelineCapture{Date(at), AppIdentity{std::move(bundle), std::move(name), std::nullopt}};
}

TEST(TodayTimeline, SlicesPerHourBegun) {
    const double start = 1000 * kHour;
    struct Case {
        const char* what;
        double hours, now;
        size_t slices;
    } cases[] = {
        {"09:30", 24, start + 9.5 * kHour, 10},
        {"exactly the start", 24, start, 1},
        {"before the day", 24, start - 1, 0},
        {"after the day", 24, start + 30 * kHour, 24},
        {"after a short day", 23, start + 30 * kHour, 23},
        {"late on a long day", 25, start + 24.5 * kHour, 25},
        {"a day of no length", 0, start, 0},
    };
    for (const auto& c : cases) {
        const auto timeline = todayTimeline(dayOf(start, c.hours, c.now), {});
        EXPECT_EQ(timeline.size(), c.slices) << c.what;
        if (!timeline.empty()) {
            EXPECT_EQ(timeline.front().interval, (DateInterval{Date(start), kHour})) << c.what;
            EXPECT_EQ(timeline.back().interval.end(), Date(start + static_cast<double>(c.slices) * kHour)) << c.what;
        }
    }
    const auto tenth = todayTimeline(dayOf(start, 24, start + 9.5 * kHour), {});
    EXPECT_EQ(tenth.back().interval, (DateInterval{Date(start + 9 * kHour), kHour}));
}

TEST(TodayTimeline, CountsCapturesAndRanksApps) {
    const double start = 2000 * kHour;
    const auto request = dayOf(start, 24, start + 2.5 * kHour);
    const std::vector<TimelineCapture> captures = {
        capture(start, "com.b", "Beta"),                   // exactly at the start: slice 0
        capture(start + 24 * kHour, "com.b", "Beta"),      // exactly at the end: nowhere
        capture(start - 1, "com.b", "Beta"),               // the day before
        capture(start + 5 * kHour, "com.b", "Beta"),       // a later hour than `now`
        capture(start + kHour + 10, "com.z", "Zeta"),      // slice 1: two apps tied, by name
        capture(start + kHour + 20, "com.a", "Alpha"),
        capture(start + 2 * kHour + 1, std::nullopt, "Notes"),  // slice 2: with and without bundle
        capture(start + 2 * kHour + 3, "com.notes", "Notes"),
        capture(start + 2 * kHour + 2, std::nullopt, "Notes"),
        capture(start + 2 * kHour + 4, "com.x", "Xray"),
        capture(start + 2 * kHour + 5, "com.y", "Yankee"),
        capture(start + 2 * kHour + 6, "com.w", "Whiskey"),
    };
    const auto timeline = todayTimeline(request, captures);
    ASSERT_EQ(timeline.size(), 3u);
    EXPECT_EQ(timeline[0].sourceCount, 1);
    EXPECT_EQ(timeline[0].topApps, (std::vector<AppCount>{{"com.b", "Beta", 1}}));
    EXPECT_EQ(timeline[1].topApps, (std::vector<AppCount>{{"com.a", "Alpha", 1}, {"com.z", "Zeta", 1}}));
    EXPECT_EQ(timeline[2].sourceCount, 6);
    EXPECT_EQ(timeline[2].topApps,
              (std::vector<AppCount>{{std::nullopt, "Notes", 2}, {"com.notes", "Notes", 1}, {"com.w", "Whiskey", 1}}));
}

TEST(TodayTimeline, GroupTakesTheNameOfItsEarliestCapture) {
    const double start = 3000 * kHour;
    const auto timeline = todayTimeline(dayOf(start, 24, start + 10),
                                        {capture(start + 5, "com.m", "Mail 2"), capture(start + 1, "com.m", "Mail")});
    ASSERT_EQ(timeline.size(), 1u);
    EXPECT_EQ(timeline[0].topApps, (std::vector<AppCount>{{"com.m", "Mail", 2}}));
}

}  // namespace
}  // namespace daxel
