#include "DaxelPipeline/Extraction/LLMCallBudget.hpp"

#include <algorithm>
#include <iterator>

namespace daxel {

namespace {

constexpr double hour = 3600, day = 86400;

/// When the window of `length` seconds ending at `now` next holds fewer than `limit` calls, or
/// none when it does already.
std::optional<Date> windowOpens(const std::vector<Date>& calls, Date now, double length, int64_t limit) {
    const Date start = now.adding(-length);
    std::vector<Date> inside;
    for (const Date& call : calls)
        if (call > start) inside.push_back(call);
    if (static_cast<int64_t>(inside.size()) < limit) return std::nullopt;
    std::sort(inside.begin(), inside.end());
    const int64_t k = static_cast<int64_t>(inside.size()) - limit;
    if (k >= 0 && k < static_cast<int64_t>(inside.size())) return inside[static_cast<std::size_t>(k)].adding(length);
    return now.adding(length);
}

}  // namespace

LLMCallBudget::LLMCallBudget(int64_t perHour, int64_t perDay)
    : maxCallsPerHour(std::max<int64_t>(perHour, 0)), maxCallsPerDay(std::max<int64_t>(perDay, 0)) {}

std::optional<Date> LLMCallBudget::nextAllowedDate(const std::vector<Date>& calls, Date now) const {
    std::optional<Date> result = windowOpens(calls, now, hour, maxCallsPerHour);
    if (auto daily = windowOpens(calls, now, day, maxCallsPerDay)) result = result ? std::max(*result, *daily) : daily;
    return result;
}

std::vector<Date> LLMCallBudget::prune(const std::vector<Date>& calls, Date now) {
    const Date start = now.adding(-day);
    std::vector<Date> kept;
    for (const Date& call : calls)
        if (call > start) kept.push_back(call);
    return kept;
}

void LLMCallBudget::refund(std::vector<Date>& calls, Date startedAt) {
    auto it = std::find(calls.rbegin(), calls.rend(), startedAt);
    if (it != calls.rend()) calls.erase(std::next(it).base());
}

}  // namespace daxel
