#pragma once
// The plain sentences with which recall abstains: nothing found (worded by the question's
// intent and time range) and names that memory does not know.

#include <string>
#include <vector>

#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"

namespace daxel::AbstentionMessage {

/// "on Mar 5", "between Mar 5, 09:00 and 12:00" or "between Mar 2 and Mar 8", in the calendar's
/// days and time zone.
std::string describe(const DateInterval& interval, const Calendar& calendar);
/// "I couldn't find … in your memory." or "… <time range>."
std::string nothingFound(const HybridRetrievalOutput& output, const Calendar& calendar);
/// "I couldn't find anything about A, B, or C in your memory, so I can't answer that without
/// guessing." The list must not be empty.
std::string unknownNames(const std::vector<std::string>& names);

}  // namespace daxel::AbstentionMessage
