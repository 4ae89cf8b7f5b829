#include "DaxelCore/Support/Calendar.hpp"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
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

struct GregorianCalendar::Impl {
    std::mutex mutex;  // an ICU calendar changes as it computes
    std::unique_ptr<icu::Calendar> calendar;
};

GregorianCalendar::GregorianCalendar(TimeZone zone) : zone_(std::move(zone)), impl_(std::make_unique<Impl>()) {
    auto icuZone = makeZone(zone_.identifier);
    if (!knownZone(*icuZone)) icuZone.reset(icu::TimeZone::getGMT()->clone());
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icuZone.release(), status);
    if (U_FAILURE(status)) throw std::runtime_error("The Gregorian calendar could not be made.");
    impl_->calendar = std::move(calendar);
}

GregorianCalendar::GregorianCalendar(const GregorianCalendar& other)
    : zone_(other.zone_), impl_(std::make_unique<Impl>()) {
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
    if (!std::isfinite(d.secondsSince2001) || days < std::numeric_limits<int32_t>::min() ||
        days > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    icu::Calendar& cal = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(d), status);
    cal.add(UCAL_DATE, static_cast<int32_t>(days), status);
    const UDate result = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(result);
}

}  // namespace daxel
