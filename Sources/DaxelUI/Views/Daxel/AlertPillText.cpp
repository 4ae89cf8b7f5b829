#include "DaxelUI/Views/Daxel/AlertPillText.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>

namespace daxel::ui::AlertPillText {

namespace {
constexpr std::size_t wholeBelow = 49;
constexpr std::size_t tailLength = 46;
constexpr std::array<double, 5> barWeights{0.45, 0.8, 1.0, 0.7, 0.5};
constexpr double dayMilliseconds = 86'400'000;
}  // namespace

namespace {

/// Whether two instants fall on the same day of a Gregorian calendar in the zone given (the
/// user's when empty).
bool sameCalendarDay(Date a, Date b, std::string_view timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(
        timeZone.empty()
            ? icu::Calendar::createInstance(status)
            : icu::Calendar::createInstance(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(timeZone))),
                                            status));
    if (U_FAILURE(status) || !cal) return false;
    const auto day = [&](Date d) {
        cal->setTime(d.unixSeconds() * 1000, status);
        return std::pair{cal->get(UCAL_EXTENDED_YEAR, status), cal->get(UCAL_DAY_OF_YEAR, status)};
    };
    const auto first = day(a);
    const auto second = day(b);
    return U_SUCCESS(status) && first == second;
}

}  // namespace

std::string heading(std::optional<Date> dueAt, Date now, std::string_view locale, std::string_view timeZone) {
    if (!dueAt) return "Reminder";
    return "Reminder \u00B7 " + (sameCalendarDay(*dueAt, now, timeZone) ? DisplayText::time(*dueAt, locale, timeZone)
                                                                         : DisplayText::timestamp(*dueAt, locale, timeZone));
}

std::optional<std::string> liveText(std::string_view partial) {
    if (partial.empty()) return std::nullopt;
    const std::size_t count = Text::graphemeCount(partial);
    if (count < wholeBelow) return std::string(partial);
    const std::string_view head = Text::graphemePrefix(partial, count - tailLength);
    return "\u2026" + std::string(partial.substr(head.size()));
}

std::array<double, 5> barHeights(float level) {
    std::array<double, 5> heights{};
    for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = double(level) * 14 * barWeights[i] + 4;
    return heights;
}

double untilTomorrowMorning(Date now, const icu::Calendar& calendar) {
    const UDate start = now.unixSeconds() * 1000;
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(start, status);
    cal->add(UCAL_DATE, 1, status);
    UDate next = U_SUCCESS(status) ? cal->getTime(status) : start + dayMilliseconds;
    if (U_FAILURE(status)) next = start + dayMilliseconds;

    status = U_ZERO_ERROR;
    cal->setTime(next, status);
    cal->setLenient(true);
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    cal->set(UCAL_HOUR_OF_DAY, 9);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    UDate morning = cal->getTime(status);
    if (U_FAILURE(status)) morning = next;
    return std::max(60.0, (morning - start) / 1000);
}

}  // namespace daxel::ui::AlertPillText
