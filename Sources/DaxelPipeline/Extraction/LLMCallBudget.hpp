#pragma once
// How many background model calls the pipeline may start: at most so many in any sliding hour
// and in any sliding day, judged on the start times of the calls made so far.

#include <cstdint>
#include <optional>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel {

struct LLMCallBudget {
    int64_t maxCallsPerHour = 0;
    int64_t maxCallsPerDay = 0;

    LLMCallBudget() = default;
    /// A negative count becomes 0.
    LLMCallBudget(int64_t maxCallsPerHour, int64_t maxCallsPerDay);

    /// None when a call may start now, otherwise the earliest time one may.
    std::optional<Date> nextAllowedDate(const std::vector<Date>& calls, Date now) const;
    /// The calls of the last day (strictly later than a day before `now`), in their order.
    static std::vector<Date> prune(const std::vector<Date>& calls, Date now);
    /// Gives a call that never reached its provider back: removes the last entry equal to its
    /// start time, when there is one.
    static void refund(std::vector<Date>& calls, Date startedAt);

    bool operator==(const LLMCallBudget&) const = default;
};
DAXEL_RECORD(LLMCallBudget, maxCallsPerHour, maxCallsPerDay)

}  // namespace daxel
