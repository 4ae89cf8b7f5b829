#pragma once
// A point in time: seconds since 2001-01-01 00:00:00 UTC, held as a double so stored values
// round-trip exactly.

#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace daxel {

/// Seconds between 1970-01-01 and 2001-01-01 (UTC).
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

struct Date {
    double secondsSince2001 = 0;

    constexpr Date() = default;
    constexpr explicit Date(double seconds) : secondsSince2001(seconds) {}

    static constexpr Date fromUnixSeconds(double s) { return Date(s - kSecondsFrom1970To2001); }
    constexpr double unixSeconds() const { return secondsSince2001 + kSecondsFrom1970To2001; }

    static Date fromTimePoint(std::chrono::system_clock::time_point tp);
    std::chrono::system_clock::time_point timePoint() const;

    /// The system's current time (use a WallClock in logic; this is for clocks themselves).
    static Date systemNow();

    constexpr Date adding(double seconds) const { return Date(secondsSince2001 + seconds); }
    constexpr double secondsSince(Date other) const { return secondsSince2001 - other.secondsSince2001; }

    friend constexpr bool operator==(Date a, Date b) { return a.secondsSince2001 == b.secondsSince2001; }
    friend constexpr auto operator<=>(Date a, Date b) { return a.secondsSince2001 <=> b.secondsSince2001; }
};

/// Text forms of dates used by stored and sent formats. They write four-digit years, so they
/// hold the years 1 to 9999; a formatter given a date outside (or not finite) throws
/// std::domain_error with `outsideCalendar`.
namespace DateText {
/// 0001-01-01 00:00:00 UTC and 10000-01-01 00:00:00 UTC in seconds since 1970.
inline constexpr double kFirstUnixSecond = -62135596800.0;
inline constexpr double kEndUnixSecond = 253402300800.0;
inline constexpr std::string_view outsideCalendar = "The date lies outside the years 1 to 9999.";
/// True for a finite date in the years 1 to 9999 (UTC).
bool isWithinCalendar(Date d);
/// ISO 8601 in whole seconds with "Z", e.g. "2024-03-05T14:07:09Z" (fraction truncated).
std::string iso8601(Date d);
/// Parses ISO 8601 "yyyy-MM-ddTHH:mm:ss" followed by "Z" or "+hh:mm"/"-hh:mm"; whole seconds only.
std::optional<Date> parseISO8601(std::string_view text);
/// Database text "yyyy-MM-dd HH:mm:ss.SSS" in UTC, rounded to the nearest millisecond.
std::string database(Date d);
/// Parses the database text form; also accepts it without the fraction.
std::optional<Date> parseDatabase(std::string_view text);
/// Parses the date and date-time texts SQLite's date functions read: "yyyy-MM-dd", optionally
/// followed by " " or "T" and "HH:mm", ":ss" and a fraction of any length (rounded to the
/// millisecond), all UTC.
std::optional<Date> parseSQLite(std::string_view text);
/// Rounds a date to whole milliseconds the way the database text form does.
Date roundedToMilliseconds(Date d);
}  // namespace DateText

}  // namespace daxel

template <>
struct std::hash<daxel::Date> {
    size_t operator()(daxel::Date d) const noexcept {
        double v = d.secondsSince2001 == 0 ? 0.0 : d.secondsSince2001;
        return std::hash<double>{}(v);
    }
};
