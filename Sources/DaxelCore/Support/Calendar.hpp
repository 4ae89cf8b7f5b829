#pragma once
// Calendar days in a time zone: where a day starts and calendar-day arithmetic that keeps the
// time of day across daylight-saving changes (so a day may last 23 or 25 hours), weekdays,
// weeks that begin on the calendar's first weekday, months and years, and dates built from
// their year, month and day.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/DateInterval.hpp"

namespace daxel {

/// A time zone by its identifier ("Europe/Berlin", "America/New_York", "UTC").
struct TimeZone {
    std::string identifier;

    /// The user's current time zone.
    static TimeZone current();
    static TimeZone utc() { return TimeZone{"UTC"}; }

    bool operator==(const TimeZone&) const = default;
};

/// The units a calendar can step by and whose span around an instant it can give.
enum class CalendarUnit { day, weekOfYear, month, year };

/// A calendar day by its numbers: the year, the month (1 to 12) and the day of the month.
struct CalendarDay {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    bool operator==(const CalendarDay&) const = default;
};

/// The calendar operations the system relies on. Beside the two every calendar gives, the
/// other operations answer none (or UTC) unless a calendar can give them.
class Calendar {
public:
    virtual ~Calendar() = default;
    /// The first instant of the calendar day that holds `d`.
    virtual Date startOfDay(Date d) const = 0;
    /// `d` moved by whole calendar days, keeping the time of day; none when the calendar cannot
    /// give that date.
    virtual std::optional<Date> addingDays(int64_t days, Date d) const = 0;

    /// The zone in which the calendar's days begin.
    virtual const TimeZone& timeZone() const noexcept;
    /// The weekday of `d` numbered as the Gregorian calendar numbers it: 1 Sunday ... 7 Saturday.
    virtual std::optional<int> weekday(Date) const { return std::nullopt; }
    /// The year, month and day of month of `d`.
    virtual std::optional<CalendarDay> calendarDay(Date) const { return std::nullopt; }
    /// The first instant of the day of that year, month and day. Out-of-range numbers roll over
    /// the way a lenient calendar reads them (February 30 is March 1 or 2), so a caller that
    /// needs the exact day reads it back with `calendarDay`.
    virtual std::optional<Date> date(int32_t /*year*/, int32_t /*month*/, int32_t /*day*/) const {
        return std::nullopt;
    }
    /// The span of the unit (day, week, month, year) that holds `d`, from the unit's first
    /// instant to the first instant of the next one. Weeks begin on the calendar's first weekday.
    virtual std::optional<DateInterval> interval(CalendarUnit, Date) const { return std::nullopt; }
    /// `d` moved by `value` units, keeping the time of day (a month from January 31 is the end
    /// of February).
    virtual std::optional<Date> adding(CalendarUnit, int64_t /*value*/, Date) const { return std::nullopt; }
};

/// The Gregorian calendar in one time zone, with weeks that begin on a given weekday.
class GregorianCalendar final : public Calendar {
public:
    /// An unknown zone identifier reads as UTC. `firstWeekday` is 1 (Sunday) to 7 (Saturday);
    /// another value reads as Sunday.
    explicit GregorianCalendar(TimeZone zone, int firstWeekday = 1);
    /// The Gregorian calendar in the user's current time zone, its weeks beginning on the first
    /// weekday of the user's locale.
    static GregorianCalendar current();
    ~GregorianCalendar() override;
    GregorianCalendar(const GregorianCalendar&);
    GregorianCalendar& operator=(const GregorianCalendar&) = delete;

    const TimeZone& timeZone() const noexcept override { return zone_; }
    int firstWeekday() const noexcept { return firstWeekday_; }
    Date startOfDay(Date d) const override;
    std::optional<Date> addingDays(int64_t days, Date d) const override;
    std::optional<int> weekday(Date d) const override;
    std::optional<CalendarDay> calendarDay(Date d) const override;
    std::optional<Date> date(int32_t year, int32_t month, int32_t day) const override;
    /// The instant the wall clock of the calendar's zone shows that time of day on that day. A
    /// time the clocks skip gives the next time that exists; one they repeat, the first of the
    /// two.
    std::optional<Date> date(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) const;
    std::optional<DateInterval> interval(CalendarUnit unit, Date d) const override;
    std::optional<Date> adding(CalendarUnit unit, int64_t value, Date d) const override;

private:
    struct Impl;
    TimeZone zone_;
    int firstWeekday_ = 1;
    std::unique_ptr<Impl> impl_;
};

/// Dates written with a fixed Unicode date-field pattern ("yyyy-MM-dd HH:mm", "MMM d") in the
/// fixed locale "en_US_POSIX" and the given zone, whatever the user's own locale.
std::string formatDate(Date d, std::string_view pattern, const TimeZone& zone);
namespace DateText {
/// ISO 8601 with milliseconds and "Z", e.g. "2024-03-05T14:07:09.250Z" (rounded to the millisecond).
std::string iso8601WithFractionalSeconds(Date d);
/// Parses ISO 8601 "yyyy-MM-ddTHH:mm:ss" with a fraction of one or more digits, then "Z" or
/// "+hh:mm"/"-hh:mm". The fraction is required: a text in whole seconds reads with parseISO8601.
std::optional<Date> parseISO8601WithFractionalSeconds(std::string_view text);
}  // namespace DateText

/// The instant a whole text names in that fixed pattern, read in "en_US_POSIX", the Gregorian
/// calendar and the zone, without leniency (no February 30, no text left over); none otherwise.
std::optional<Date> parseDate(std::string_view text, std::string_view pattern, const TimeZone& zone);

}  // namespace daxel
