#include "DaxelCore/Support/Calendar.hpp"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace daxel {

namespace {

UDate toUDate(Date d) { return d.unixSeconds() * 1000.0; }
Date fromUDate(UDate u) { return Date::fromUnixSeconds(u / 1000.0); }

std::unique_ptr<icu::TimeZone> makeZone(const std::string& identifier) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
}

bool knownZone(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

}  // namespace

TimeZone TimeZone::current() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    std::string id;
    if (zone && knownZone(*zone)) {
        icu::UnicodeString text;
        zone->getID(text);
        text.toUTF8String(id);
    }
    return TimeZone{id.empty() ? "UTC" : id};
}

const TimeZone& Calendar::timeZone() const noexcept {
    static const TimeZone utc = TimeZone::utc();
    return utc;
}

struct GregorianCalendar::Impl {
    std::mutex mutex;  // an ICU calendar changes as it computes
    std::unique_ptr<icu::Calendar> calendar;

    /// The first instant of the day of those numbers, or the given time of that day (lenient:
    /// out-of-range numbers roll over). A wall time that the clocks skip gives the change; one
    /// they repeat, the first of the two. Called with the mutex held.
    std::optional<UDate> dayStart(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0) {
        icu::Calendar& cal = *calendar;
        UErrorCode status = U_ZERO_ERROR;
        cal.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        cal.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        cal.clear();
        cal.set(year, month - 1, day, hour, minute, 0);
        const UDate start = cal.getTime(status);
        cal.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
        cal.setRepeatedWallTimeOption(UCAL_WALLTIME_LAST);
        if (U_FAILURE(status) || !std::isfinite(start)) return std::nullopt;
        return start;
    }

    /// The numbers of the day that holds `d`, and its weekday. Called with the mutex held.
    std::optional<std::pair<CalendarDay, int>> dayOf(Date d) {
        if (!std::isfinite(d.secondsSince2001)) return std::nullopt;
        icu::Calendar& cal = *calendar;
        UErrorCode status = U_ZERO_ERROR;
        cal.setTime(toUDate(d), status);
        const int32_t era = cal.get(UCAL_ERA, status);
        int32_t year = cal.get(UCAL_YEAR, status);
        const int32_t month = cal.get(UCAL_MONTH, status) + 1;
        const int32_t day = cal.get(UCAL_DATE, status);
        const int32_t weekday = cal.get(UCAL_DAY_OF_WEEK, status);
        if (U_FAILURE(status)) return std::nullopt;
        if (era == 0) year = 1 - year;  // years before the common era count down from 1 BC = 0
        return std::pair{CalendarDay{year, month, day}, static_cast<int>(weekday)};
    }
};

GregorianCalendar::GregorianCalendar(TimeZone zone, int firstWeekday)
    : zone_(std::move(zone)), firstWeekday_(firstWeekday >= 1 && firstWeekday <= 7 ? firstWeekday : 1),
      impl_(std::make_unique<Impl>()) {
    auto icuZone = makeZone(zone_.identifier);
    if (!knownZone(*icuZone)) icuZone.reset(icu::TimeZone::getGMT()->clone());
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icuZone.release(), status);
    if (U_FAILURE(status)) throw std::runtime_error("The Gregorian calendar could not be made.");
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday_));
    impl_->calendar = std::move(calendar);
}

GregorianCalendar GregorianCalendar::current() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> local(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    int first = 1;
    if (U_SUCCESS(status) && local) {
        const UCalendarDaysOfWeek day = local->getFirstDayOfWeek(status);
        if (U_SUCCESS(status)) first = static_cast<int>(day);
    }
    return GregorianCalendar(TimeZone::current(), first);
}

GregorianCalendar::GregorianCalendar(const GregorianCalendar& other)
    : zone_(other.zone_), firstWeekday_(other.firstWeekday_), impl_(std::make_unique<Impl>()) {
    std::lock_guard lock(other.impl_->mutex);
    impl_->calendar.reset(other.impl_->calendar->clone());
}

GregorianCalendar::~GregorianCalendar() = default;

Date GregorianCalendar::startOfDay(Date d) const {
    std::lock_guard lock(impl_->mutex);
    icu::Calendar& cal = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(d), status);
    const int32_t era = cal.get(UCAL_ERA, status);
    const int32_t year = cal.get(UCAL_YEAR, status);
    const int32_t month = cal.get(UCAL_MONTH, status);
    const int32_t day = cal.get(UCAL_DATE, status);
    if (U_FAILURE(status)) return d;
    // A midnight that the clocks skip starts the day at the change; one they repeat, at the
    // first of the two.
    cal.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    cal.clear();
    cal.set(UCAL_ERA, era);
    cal.set(year, month, day, 0, 0, 0);
    const UDate start = cal.getTime(status);
    cal.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    cal.setRepeatedWallTimeOption(UCAL_WALLTIME_LAST);
    if (U_FAILURE(status) || start > toUDate(d)) return d;
    return fromUDate(start);
}

std::optional<Date> GregorianCalendar::addingDays(int64_t days, Date d) const {
    return adding(CalendarUnit::day, days, d);
}

std::optional<int> GregorianCalendar::weekday(Date d) const {
    std::lock_guard lock(impl_->mutex);
    const auto day = impl_->dayOf(d);
    if (!day) return std::nullopt;
    return day->second;
}

std::optional<CalendarDay> GregorianCalendar::calendarDay(Date d) const {
    std::lock_guard lock(impl_->mutex);
    const auto day = impl_->dayOf(d);
    if (!day) return std::nullopt;
    return day->first;
}

std::optional<Date> GregorianCalendar::date(int32_t year, int32_t month, int32_t day) const {
    return date(year, month, day, 0, 0);
}

std::optional<Date> GregorianCalendar::date(int32_t year, int32_t month, int32_t day, int32_t hour,
                                            int32_t minute) const {
    std::lock_guard lock(impl_->mutex);
    const auto start = impl_->dayStart(year, month, day, hour, minute);
    if (!start) return std::nullopt;
    return fromUDate(*start);
}

std::optional<DateInterval> GregorianCalendar::interval(CalendarUnit unit, Date d) const {
    std::lock_guard lock(impl_->mutex);
    const auto found = impl_->dayOf(d);
    if (!found) return std::nullopt;
    const auto [day, weekday] = *found;
    std::optional<UDate> start, end;
    switch (unit) {
        case CalendarUnit::day:
            start = impl_->dayStart(day.year, day.month, day.day);
            end = impl_->dayStart(day.year, day.month, day.day + 1);
            break;
        case CalendarUnit::weekOfYear: {
            const int back = (weekday - firstWeekday_ + 7) % 7;
            start = impl_->dayStart(day.year, day.month, day.day - back);
            end = impl_->dayStart(day.year, day.month, day.day - back + 7);
            break;
        }
        case CalendarUnit::month:
            start = impl_->dayStart(day.year, day.month, 1);
            end = impl_->dayStart(day.year, day.month + 1, 1);
            break;
        case CalendarUnit::year:
            start = impl_->dayStart(day.year, 1, 1);
            end = impl_->dayStart(day.year + 1, 1, 1);
            break;
    }
    if (!start || !end || *end < *start) return std::nullopt;
    return DateInterval::between(fromUDate(*start), fromUDate(*end));
}

std::optional<Date> GregorianCalendar::adding(CalendarUnit unit, int64_t value, Date d) const {
    if (!std::isfinite(d.secondsSince2001) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    UCalendarDateFields field = UCAL_DATE;
    switch (unit) {
        case CalendarUnit::day: field = UCAL_DATE; break;
        case CalendarUnit::weekOfYear: field = UCAL_WEEK_OF_YEAR; break;
        case CalendarUnit::month: field = UCAL_MONTH; break;
        case CalendarUnit::year: field = UCAL_YEAR; break;
    }
    std::lock_guard lock(impl_->mutex);
    icu::Calendar& cal = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(d), status);
    cal.add(field, static_cast<int32_t>(value), status);
    const UDate result = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(result);
}

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

/// A formatter of the pattern in "en_US_POSIX" and the zone (UTC for an unknown one); none when
/// the pattern does not compile.
std::unique_ptr<icu::SimpleDateFormat> posixFormatter(std::string_view pattern, const TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(unicode(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return nullptr;
    auto icuZone = makeZone(zone.identifier);
    if (!knownZone(*icuZone)) icuZone.reset(icu::TimeZone::getGMT()->clone());
    formatter->adoptTimeZone(icuZone.release());
    return formatter;
}

}  // namespace

std::string formatDate(Date d, std::string_view pattern, const TimeZone& zone) {
    const auto formatter = posixFormatter(pattern, zone);
    if (!formatter) return {};
    icu::UnicodeString text;
    formatter->format(toUDate(d), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<Date> parseDate(std::string_view text, std::string_view pattern, const TimeZone& zone) {
    const auto formatter = posixFormatter(pattern, zone);
    if (!formatter) return std::nullopt;
    formatter->setLenient(false);
    const icu::UnicodeString input = unicode(text);
    icu::ParsePosition position(0);
    const UDate parsed = formatter->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return fromUDate(parsed);
}

}  // namespace daxel
