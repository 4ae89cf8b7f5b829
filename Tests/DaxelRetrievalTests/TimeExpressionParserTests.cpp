#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "DaxelRetrieval/Query/TimeExpressionParser.hpp"

namespace daxel {
namespace {

constexpr double kParserHour = 3600;
constexpr double kParserDay = 86400;

struct Expected {
    Date start, end;
    const char* phrase;
    int64_t lower, upper;
    bool soft = false;
};

struct Case {
    const char* question;
    std::optional<Expected> expected;
};

/// A zone and first weekday, with the local midnight of a date as the unit of expectations.
struct Setting {
    std::shared_ptr<const GregorianCalendar> calendar;
    Date midnight(int y, int m, int d) const { return *calendar->date(y, m, d); }
};

Setting setting(const char* zone, int firstWeekday) {
    return {std::make_shared<const GregorianCalendar>(TimeZone{zone}, firstWeekday)};
}

void check(const Setting& s, Date now, const Case& c) {
    SCOPED_TRACE(c.question);
    const TimeExpressionParser parser(s.calendar);
    const auto got = parser.parse(TextTokenizer::tokenize(c.question), now);
    if (!c.expected) {
        EXPECT_EQ(got, std::nullopt);
        return;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->interval.start, c.expected->start);
    EXPECT_EQ(got->interval.end(), c.expected->end);
    EXPECT_EQ(got->phrase, c.expected->phrase);
    EXPECT_EQ(got->tokenRange, (TokenRange{c.expected->lower, c.expected->upper}));
    EXPECT_EQ(got->isSoft, c.expected->soft);
}

TEST(TimeExpressionParser, AWednesdayAfternoonInBerlinWithMondayFirstWeeks) {
    const Setting s = setting("Europe/Berlin", 2);
    auto D = [&](int m, int d) { return s.midnight(2026, m, d); };
    const Date now = D(4, 15).adding(15 * kParserHour + 20 * 60);  // Wednesday 15:20
    const Case cases[] = {
        {"", std::nullopt},
        {"notes about the budget", std::nullopt},
        {"what did i do yesterday", Expected{D(4, 14), D(4, 15), "yesterday", 4, 5}},
        {"yesterday afternoon", Expected{D(4, 14).adding(43200), D(4, 14).adding(61200), "yesterday afternoon", 0, 2}},
        {"yesterday night", Expected{D(4, 14).adding(64800), D(4, 14).adding(104400), "yesterday night", 0, 2}},
        {"last night", Expected{D(4, 14).adding(61200), D(4, 15).adding(18000), "last night", 0, 2}},
        {"today", Expected{D(4, 15), now, "today", 0, 1}},
        {"earlier today", Expected{D(4, 15), now, "earlier today", 0, 2}},
        {"earlier", std::nullopt},
        {"just now", Expected{now.adding(-900), now, "just now", 0, 2}},
        {"tonight", Expected{now, now, "tonight", 0, 1}},  // 17:00 has not come yet
        {"recently", Expected{D(4, 1), now, "recently", 0, 1, true}},
        {"since recently", Expected{D(4, 1), now, "recently", 1, 2, true}},
        {"lately", Expected{D(4, 1), now, "lately", 0, 1, true}},
        {"since monday", Expected{D(4, 13), now, "since monday", 0, 2}},
        {"friday", Expected{D(4, 10), D(4, 11), "friday", 0, 1}},
        {"last friday", Expected{D(4, 10), D(4, 11), "last friday", 0, 2}},
        {"previous friday", Expected{D(4, 10), D(4, 11), "previous friday", 0, 2}},
        {"wednesday", Expected{D(4, 8), D(4, 9), "wednesday", 0, 1}},  // a week ago, never today
        {"this friday", Expected{now, now, "this friday", 0, 2}},      // in the future
        {"this morning", Expected{D(4, 15).adding(18000), D(4, 15).adding(43200), "this morning", 0, 2}},
        {"this week", Expected{D(4, 13), now, "this week", 0, 2}},
        {"last week", Expected{D(4, 6), D(4, 13), "last week", 0, 2}},
        {"past week", Expected{now.adding(-604800), now, "past week", 0, 2}},
        {"past month", Expected{now.adding(-2592000), now, "past month", 0, 2}},
        {"last month", Expected{D(3, 1), D(4, 1), "last month", 0, 2}},  // 31 days less the lost hour
        {"this month", Expected{D(4, 1), now, "this month", 0, 2}},
        {"last day", Expected{D(4, 14), D(4, 15), "last day", 0, 2}},
        {"last hour", Expected{now.adding(-3600), now, "last hour", 0, 2}},
        {"past hour", Expected{now.adding(-3600), now, "past hour", 0, 2}},
        {"previous weeks", Expected{now.adding(-604800), now, "previous weeks", 0, 2}},
        {"last 3 days", Expected{now.adding(-3 * kParserDay), now, "last 3 days", 0, 3}},
        {"past 24 hours", Expected{now.adding(-24 * kParserHour), now, "past 24 hours", 0, 3}},
        {"last couple of weeks", Expected{now.adding(-2 * 604800), now, "last couple of weeks", 0, 4}},
        {"last few days", Expected{now.adding(-3 * kParserDay), now, "last few days", 0, 3}},
        {"last 1000 days", std::nullopt},
        {"last 0 days", std::nullopt},
        {"3 hours ago", Expected{now.adding(-4.5 * kParserHour), now.adding(-1.5 * kParserHour), "3 hours ago", 0, 3}},
        {"2 hours ago", Expected{now.adding(-3 * kParserHour), now.adding(-kParserHour), "2 hours ago", 0, 3}},
        {"an hour ago", Expected{now.adding(-2 * kParserHour), now, "an hour ago", 0, 3}},
        {"a minute ago", Expected{now.adding(-120), now, "a minute ago", 0, 3}},
        {"5 mins ago", Expected{now.adding(-450), now.adding(-150), "5 mins ago", 0, 3}},
        {"2 days ago", Expected{D(4, 13), D(4, 14), "2 days ago", 0, 3}},
        {"a couple of weeks ago", Expected{D(3, 30), D(4, 6), "a couple of weeks ago", 0, 5}},
        {"a month ago", Expected{D(3, 1), D(4, 1), "a month ago", 0, 3}},
        {"the day before yesterday", Expected{D(4, 13), D(4, 14), "day before yesterday", 1, 4}},
        {"yesterday and last week", Expected{D(4, 14), D(4, 15), "yesterday", 0, 1}},
        {"march 5", Expected{D(3, 5), D(3, 6), "march 5", 0, 2}},
        {"since march 5th", Expected{D(3, 5), now, "since march 5th", 0, 3}},
        {"march 5th 2024", Expected{s.midnight(2024, 3, 5), s.midnight(2024, 3, 6), "march 5th 2024", 0, 3}},
        {"5th of march 2024", Expected{s.midnight(2024, 3, 5), s.midnight(2024, 3, 6), "5th of march 2024", 0, 4}},
        {"5 march 2024", Expected{s.midnight(2024, 3, 5), s.midnight(2024, 3, 6), "5 march 2024", 0, 3}},
        {"the 2th of jan", Expected{D(1, 2), D(1, 3), "2th of jan", 1, 4}},
        {"may 2", Expected{s.midnight(2025, 5, 2), s.midnight(2025, 5, 3), "may 2", 0, 2}},  // never the future
        {"february 30 or april 31st then march 5",
         Expected{D(3, 5), D(3, 6), "march 5", 6, 8}},  // impossible dates are skipped
        {"march planning", std::nullopt},                 // a bare month opening the question
        {"in march", Expected{D(3, 1), D(4, 1), "march", 1, 2}},
        {"in may", Expected{s.midnight(2025, 5, 1), s.midnight(2025, 6, 1), "may", 1, 2}},
        {"march 2019", Expected{s.midnight(2019, 3, 1), s.midnight(2019, 4, 1), "march 2019", 0, 2}},
        {"march 1989", std::nullopt},
        {"in march 1989", Expected{D(3, 1), D(4, 1), "march", 1, 2}},
    };
    for (const Case& c : cases) check(s, now, c);
}

TEST(TimeExpressionParser, InMarchAskedInJanuaryIsLastYearsMarch) {
    const Setting s = setting("Europe/Berlin", 2);
    const Date now = s.midnight(2026, 1, 20).adding(9 * kParserHour);
    check(s, now, {"notes in march", Expected{s.midnight(2025, 3, 1), s.midnight(2025, 4, 1), "march", 2, 3}});
}

TEST(TimeExpressionParser, WeeksFollowTheFirstWeekdayOfTheCalendar) {
    const Setting sunday = setting("Europe/Berlin", 1);
    auto D = [&](int m, int d) { return sunday.midnight(2026, m, d); };
    const Date now = D(4, 15).adding(15 * kParserHour + 20 * 60);
    check(sunday, now, {"this week", Expected{D(4, 12), now, "this week", 0, 2}});
    check(sunday, now, {"last week", Expected{D(4, 5), D(4, 12), "last week", 0, 2}});
    check(sunday, now, {"a couple of weeks ago", Expected{D(3, 29), D(4, 5), "a couple of weeks ago", 0, 5}});
    check(sunday, now, {"this friday", Expected{now, now, "this friday", 0, 2}});
}

TEST(TimeExpressionParser, TheDayTheClocksSpringForwardInNewYork) {
    // Sunday 2026-03-08 lasts 23 hours; `now` is 15:00 EDT, 14 hours after midnight.
    for (int firstWeekday : {1, 2}) {
        SCOPED_TRACE(firstWeekday);
        const Setting s = setting("America/New_York", firstWeekday);
        auto D = [&](int m, int d) { return s.midnight(2026, m, d); };
        const Date now = D(3, 8).adding(14 * kParserHour);
        const Date weekStart = firstWeekday == 1 ? D(3, 8) : D(3, 2);
        const Date lastWeekStart = firstWeekday == 1 ? D(3, 1) : D(2, 23);
        const Case cases[] = {
            {"today", Expected{D(3, 8), now, "today", 0, 1}},
            {"yesterday", Expected{D(3, 7), D(3, 8), "yesterday", 0, 1}},
            // Parts of the day are plain seconds after midnight, so they move with the change.
            {"this morning", Expected{D(3, 8).adding(18000), D(3, 8).adding(43200), "this morning", 0, 2}},
            {"this week", Expected{weekStart, now, "this week", 0, 2}},
            {"last week", Expected{lastWeekStart, weekStart, "last week", 0, 2}},
            {"sunday", Expected{D(3, 1), D(3, 2), "sunday", 0, 1}},
            {"this sunday", Expected{D(3, 8), now, "this sunday", 0, 2}},
            {"2 days ago", Expected{D(3, 6), D(3, 7), "2 days ago", 0, 3}},
        };
        for (const Case& c : cases) check(s, now, c);
        EXPECT_EQ(D(3, 9).secondsSince(D(3, 8)), 23 * kParserHour);
    }
}

TEST(TimeExpressionParser, TheDayTheClocksFallBackLasts25Hours) {
    const Setting s = setting("America/New_York", 1);
    const Date now = s.midnight(2026, 11, 2).adding(12 * kParserHour);
    check(s, now,
          {"yesterday", Expected{s.midnight(2026, 11, 1), s.midnight(2026, 11, 2), "yesterday", 0, 1}});
    EXPECT_EQ(s.midnight(2026, 11, 2).secondsSince(s.midnight(2026, 11, 1)), 25 * kParserHour);
}

TEST(TimeExpressionParser, FallsBackToPlainSecondsWithoutCalendarDates) {
    /// Days start at whole multiples of 86400 seconds; no other date is known.
    class DaysOnly final : public Calendar {
    public:
        Date startOfDay(Date d) const override {
            return Date(std::floor(d.secondsSince2001 / kParserDay) * kParserDay);
        }
        std::optional<Date> addingDays(int64_t, Date) const override { return std::nullopt; }
    };
    const TimeExpressionParser parser(std::make_shared<const DaysOnly>());
    const Date today(100 * kParserDay);
    const Date now = today.adding(10 * kParserHour);
    auto parse = [&](const char* q) { return parser.parse(TextTokenizer::tokenize(q), now); };
    EXPECT_EQ(parse("yesterday")->interval, DateInterval::between(today.adding(-kParserDay), today));
    EXPECT_EQ(parse("recently")->interval, DateInterval::between(today.adding(-1209600), now));
    EXPECT_EQ(parse("the day before yesterday")->interval, DateInterval::between(today.adding(-172800), today.adding(-kParserDay)));
    EXPECT_EQ(parse("last week")->interval, DateInterval::between(now.adding(-604800), now));  // rolling
    EXPECT_EQ(parse("this week"), std::nullopt);
    EXPECT_EQ(parse("friday"), std::nullopt);  // no weekdays
    EXPECT_EQ(parse("a week ago"), std::nullopt);
    EXPECT_EQ(parse("march 5"), std::nullopt);
}

}  // namespace
}  // namespace daxel
