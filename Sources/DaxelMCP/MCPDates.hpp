#pragma once
// The date forms of tool arguments and tool results: ISO 8601 date-times with or without a
// fraction of a second, bare calendar dates read as midnight UTC, and results in UTC whole
// seconds.

#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Date.hpp"

namespace daxel::MCPDates {

/// The earliest and latest years a bare date is read in; a year outside makes the text no date,
/// so no text can push a date beyond what the calendar arithmetic and the store hold.
inline constexpr int64_t earliestYear = 1;
inline constexpr int64_t latestYear = 9999;

/// "2026-10-12T09:30:00.250Z", "2026-10-12T09:30:00Z" (a numeric zone "+0200" or "+02:00" in
/// place of "Z" too), or "2026-10-12" (midnight UTC; a day past its month's end rolls over).
std::optional<Date> parse(std::string_view text);
/// UTC, whole seconds (any fraction dropped): "2026-10-12T09:30:00Z".
std::string format(Date date);
/// UTC to the millisecond, for a time that must read back exactly: whole seconds as `format`
/// writes them, otherwise "2026-10-12T09:30:00.250Z".
std::string formatPrecisely(Date date);

}  // namespace daxel::MCPDates
