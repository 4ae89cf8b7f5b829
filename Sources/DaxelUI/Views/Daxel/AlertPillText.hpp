#pragma once
// The rules behind the reminder and dictation pills: the reminder's heading, the live words while
// listening, the heights of the level bars and the snooze until tomorrow morning.

#include "DaxelCore/Support/Date.hpp"

#include <unicode/uversion.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace daxel::ui::AlertPillText {

/// "Reminder", or "Reminder · " and the due time: the short time alone when it falls on the same
/// calendar day as `now`, else the medium date and the short time. `locale` and `timeZone` as in
/// DisplayText (empty: the user's).
std::string heading(std::optional<Date> dueAt, Date now, std::string_view locale = {}, std::string_view timeZone = {});

/// The words recognised so far as the pill shows them: whole under 49 characters, else "…" and
/// the last 46; none when nothing was recognised yet (the pill then says "Listening…").
std::optional<std::string> liveText(std::string_view partial);

/// Heights of the five level bars, left to right, for a level from 0 to 1.
std::array<double, 5> barHeights(float level);

/// Seconds from `now` to 09:00 of the next calendar day (the next valid time when 09:00 is
/// skipped, the first when it repeats), at least 60.
double untilTomorrowMorning(Date now, const icu::Calendar& calendar);

}  // namespace daxel::ui::AlertPillText
