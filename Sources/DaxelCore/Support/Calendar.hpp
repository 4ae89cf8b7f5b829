#pragma once
// Calendar days in a time zone: where a day starts and calendar-day arithmetic that keeps the
// time of day across daylight-saving changes (so a day may last 23 or 25 hours).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DaxelCore/Support/Date.hpp"

namespace daxel {

/// A time zone by its identifier ("Europe/Berlin", "America/New_York", "UTC").
struct TimeZone {
    std::string identifier;

    /// The user's current time zone.
    static TimeZone current();
    static TimeZone utc() { return TimeZone{"UTC"}; }

    bool operator==(const TimeZone&) const = default;
};

/// The calendar operations the system relies on.
class Calendar {
public:
    virtual ~Calendar() = default;
    /// The first instant of the calendar day that holds `d`.
    virtual Date startOfDay(Date d) const = 0;
    /// `d` moved by whole calendar days, keeping the time of day; none when the calendar cannot
    /// give that date.
    virtual std::optional<Date> addingDays(int64_t days, Date d) const = 0;
};

/// The Gregorian calendar in one time zone.
class GregorianCalendar final : public Calendar {
public:
    /// An unknown zone identifier reads as UTC.
    explicit GregorianCalendar(TimeZone zone);
    /// The Gregorian calendar in the user's current time zone.
    static GregorianCalendar current() { return GregorianCalendar(TimeZone::current()); }
    ~GregorianCalendar() override;
    GregorianCalendar(const GregorianCalendar&);
    GregorianCalendar& operator=(const GregorianCalendar&) = delete;

    const TimeZone& timeZone() const noexcept { return zone_; }
    Date startOfDay(Date d) const override;
    std::optional<Date> addingDays(int64_t days, Date d) const override;

private:
    struct Impl;
    TimeZone zone_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace daxel
