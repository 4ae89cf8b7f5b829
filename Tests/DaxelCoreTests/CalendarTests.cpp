#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "DaxelCore/Support/Calendar.hpp"

namespace daxel {
namespace {

constexpr double kHour = 3600;
constexpr double kDay = 86400;

TEST(Calendar, DatesFromTheirNumbersInTwoZones) {
    // Expected instants (seconds since 2001) of local midnights, from the time-zone database.
    const GregorianCalendar newYork(TimeZone{"America/New_York"});
    const GregorianCalendar berlin(TimeZone{"Europe/Berlin"});
    EXPECT_EQ(newYork.date(2026, 3, 7), Date(794552400));
    EXPECT_EQ(newYork.date(2026, 3, 8), Date(794638800));  // the clocks spring forward at 02:00
    EXPECT_EQ(newYork.date(2026, 3, 9), Date(794721600));
    EXPECT_EQ(berlin.date(2026, 4, 15), Date(797896800));
    // Lenient numbers roll over, so a caller reads the day back to catch impossible dates.
    const auto february30 = newYork.date(2026, 2, 30);
    ASSERT_TRUE(february30.has_value());
    EXPECT_EQ(newYork.calendarDay(*february30), (CalendarDay{2026, 3, 2}));
    EXPECT_EQ(newYork.calendarDay(Date(794638800 + 23 * kHour - 1)), (CalendarDay{2026, 3, 8}));
    EXPECT_EQ(newYork.weekday(Date(794638800)), 1);  // a Sunday
    EXPECT_EQ(berlin.weekday(Date(797896800 + 15 * kHour)), 4);  // a Wednesday
}

TEST(Calendar, WallTimesOfADayAcrossClockChanges) {
    const GregorianCalendar newYork(TimeZone{"America/New_York"});
    const double march8 = 794638800, november1 = 815198400;  // local midnights
    const struct {
        int32_t month, day, hour, minute;
        double expected;
    } cases[] = {
        {3, 8, 9, 0, march8 + 8 * kHour},             // after the spring change: an hour less
        {3, 8, 2, 30, march8 + 2 * kHour},            // skipped: the next time that exists, 03:00
        {11, 1, 1, 30, november1 + 1.5 * kHour},      // repeated: the first of the two
        {11, 1, 9, 0, november1 + 10 * kHour},        // after the autumn change: an hour more
        {3, 7, 0, 0, 794552400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newYork.date(2026, c.month, c.day, c.hour, c.minute), Date(c.expected))
            << c.month << "-" << c.day << " " << c.hour << ":" << c.minute;
}

TEST(Calendar, UnitIntervalsAcrossClockChangesAndFirstWeekdays) {
    const Date sundayNoon(794638800 + 11 * kHour);  // 2026-03-08 12:00 EDT, a 23-hour day
    struct Case {
        const char* name;
        int firstWeekday;
        CalendarUnit unit;
        double start, duration;
    } cases[] = {
        {"day of the change", 1, CalendarUnit::day, 794638800, 23 * kHour},
        {"Sunday-first week", 1, CalendarUnit::weekOfYear, 794638800, 7 * kDay - kHour},
        {"Monday-first week", 2, CalendarUnit::weekOfYear, 794638800 - 6 * kDay, 7 * kDay - kHour},
        {"month", 1, CalendarUnit::month, 794638800 - 7 * kDay, 31 * kDay - kHour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GregorianCalendar calendar(TimeZone{"America/New_York"}, c.firstWeekday);
        const auto interval = calendar.interval(c.unit, sundayNoon);
        ASSERT_TRUE(interval.has_value());
        EXPECT_EQ(interval->start, Date(c.start));
        EXPECT_EQ(interval->duration, c.duration);
    }
    const GregorianCalendar newYork(TimeZone{"America/New_York"});
    const auto year = newYork.interval(CalendarUnit::year, sundayNoon);
    ASSERT_TRUE(year.has_value());
    EXPECT_EQ(newYork.calendarDay(year->start), (CalendarDay{2026, 1, 1}));
    EXPECT_EQ(newYork.calendarDay(year->end()), (CalendarDay{2027, 1, 1}));
    EXPECT_EQ(newYork.startOfDay(year->start), year->start);
}

TEST(Calendar, SteppingByUnitsKeepsTheTimeOfDay) {
    const GregorianCalendar newYork(TimeZone{"America/New_York"});
    const Date saturdayNoon(794552400 + 12 * kHour);
    EXPECT_EQ(newYork.adding(CalendarUnit::day, 1, saturdayNoon), Date(794638800 + 11 * kHour));
    EXPECT_EQ(newYork.adding(CalendarUnit::weekOfYear, -1, saturdayNoon), Date(794552400 + 12 * kHour - 7 * kDay));
    // A month back from March 31 is the last day of February.
    const auto march31 = newYork.date(2026, 3, 31);
    ASSERT_TRUE(march31.has_value());
    const auto back = newYork.adding(CalendarUnit::month, -1, *march31);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(newYork.calendarDay(*back), (CalendarDay{2026, 2, 28}));
    EXPECT_EQ(newYork.adding(CalendarUnit::year, 1, Date(std::numeric_limits<double>::infinity())), std::nullopt);
}

TEST(Calendar, CalendarsWithoutDatesAnswerNone) {
    class DaysOnly final : public Calendar {
    public:
        Date startOfDay(Date d) const override { return d; }
        std::optional<Date> addingDays(int64_t, Date) const override { return std::nullopt; }
    } calendar;
    EXPECT_EQ(calendar.weekday(Date(0)), std::nullopt);
    EXPECT_EQ(calendar.interval(CalendarUnit::month, Date(0)), std::nullopt);
    EXPECT_EQ(calendar.timeZone(), TimeZone::utc());
}

TEST(Calendar, FixedPatternDatesInAZone) {
    const Date instant(794638800 + 14 * kHour + 7 * 60);  // 2026-03-08 15:07 EDT
    EXPECT_EQ(formatDate(instant, "yyyy-MM-dd HH:mm", TimeZone{"America/New_York"}), "2026-03-08 15:07");
    EXPECT_EQ(formatDate(instant, "yyyy-MM-dd HH:mm", TimeZone{"Europe/Berlin"}), "2026-03-08 20:07");
    EXPECT_EQ(formatDate(instant, "MMM d", TimeZone{"America/New_York"}), "Mar 8");
    EXPECT_EQ(formatDate(instant, "MMM d, HH:mm", TimeZone::utc()), "Mar 8, 19:07");
}

TEST(Calendar, FixedPatternParsingReadsTheWholeTextInTheZone) {
    const Date instant(794638800 + 14 * kHour + 7 * 60);  // 2026-03-08 15:07 EDT
    struct Case {
        const char* text;
        const char* pattern;
        const char* zone;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"2026-03-08 15:07", "yyyy-MM-dd HH:mm", "America/New_York", instant},
        {"2026-03-08 20:07", "yyyy-MM-dd HH:mm", "Europe/Berlin", instant},
        {"2026-03-08T19:07:00.500", "yyyy-MM-dd'T'HH:mm:ss.SSS", "UTC", instant.adding(0.5)},
        {"2026-03-08 15:07 trailing", "yyyy-MM-dd HH:mm", "America/New_York", std::nullopt},
        {"2026-03-08", "yyyy-MM-dd HH:mm", "UTC", std::nullopt},
        {"2026-02-30 12:00", "yyyy-MM-dd HH:mm", "UTC", std::nullopt},
        {"Friday", "yyyy-MM-dd HH:mm", "UTC", std::nullopt},
        {"", "yyyy-MM-dd HH:mm", "UTC", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDate(c.text, c.pattern, TimeZone{c.zone}), c.expected) << c.text << " / " << c.pattern;
}

TEST(DateText, ISO8601WithAndWithoutFraction) {
    const Date instant = Date::fromUnixSeconds(1709647629.25);  // 2024-03-05T14:07:09.25Z
    EXPECT_EQ(DateText::iso8601(instant), "2024-03-05T14:07:09Z");
    EXPECT_EQ(DateText::iso8601WithFractionalSeconds(instant), "2024-03-05T14:07:09.250Z");
    struct Case {
        const char* text;
        std::optional<Date> whole;
        std::optional<Date> fractional;
    };
    const Case cases[] = {
        {"2024-03-05T14:07:09Z", instant.adding(-0.25), std::nullopt},
        {"2024-03-05T16:07:09+02:00", instant.adding(-0.25), std::nullopt},
        {"2024-03-05T14:07:09.25Z", std::nullopt, instant},
        {"2024-03-05T12:07:09.250-02:00", std::nullopt, instant},
        {"2024-03-05T14:07:09.Z", std::nullopt, std::nullopt},
        {"2024-03-05T14:07:09.25", std::nullopt, std::nullopt},
        {"2024-03-05 14:07:09Z", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateText::parseISO8601(c.text), c.whole) << c.text;
        EXPECT_EQ(DateText::parseISO8601WithFractionalSeconds(c.text), c.fractional) << c.text;
    }
}

}  // namespace
}  // namespace daxel

namespace daxel {
namespace {

TEST(DateText, TheTextFormsHoldTheYearsOneTo9999AndRefuseTheRest) {
    const double first = DateText::kFirstUnixSecond, end = DateText::kEndUnixSecond;
    struct Case {
        double unixSeconds;
        const char* database;  // nullptr: refused
        const char* iso;
    } cases[] = {
        {first, "0001-01-01 00:00:00.000", "0001-01-01T00:00:00Z"},
        {end - 0.001, "9999-12-31 23:59:59.999", "9999-12-31T23:59:59Z"},
        {0, "1970-01-01 00:00:00.000", "1970-01-01T00:00:00Z"},
        {end - 0.0004, nullptr, "9999-12-31T23:59:59Z"},  // rounds to the year 10000
        {end, nullptr, nullptr},
        {first - 0.001, nullptr, nullptr},
        {1e300, nullptr, nullptr},
        {-1e300, nullptr, nullptr},
        {std::numeric_limits<double>::infinity(), nullptr, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const Date d = Date::fromUnixSeconds(c.unixSeconds);
        if (c.database) { EXPECT_EQ(DateText::database(d), c.database); }
        else EXPECT_THROW(DateText::database(d), std::domain_error) << c.unixSeconds;
        if (c.iso) { EXPECT_EQ(DateText::iso8601(d), c.iso); }
        else EXPECT_THROW(DateText::iso8601(d), std::domain_error) << c.unixSeconds;
    }
    EXPECT_TRUE(DateText::isWithinCalendar(Date::fromUnixSeconds(first)));
    EXPECT_FALSE(DateText::isWithinCalendar(Date::fromUnixSeconds(end)));
}

}  // namespace
}  // namespace daxel
