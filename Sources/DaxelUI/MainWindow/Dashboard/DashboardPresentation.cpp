#include "DaxelUI/MainWindow/Dashboard/DashboardPresentation.hpp"

#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>

namespace daxel::ui::DashboardPresentation {

Due due(const CommitmentItem& item, Date now, double horizon) {
    if (!item.dueAt) return Due::undated;
    if (*item.dueAt < now) return Due::overdue;
    if (item.dueAt->secondsSince(now) > horizon) return Due::later;
    return Due::dueSoon;
}

Health health(const PipelineHealth& pipeline, const PipelineStatus& status) {
    if (status.lastError) return Health::attention(*status.lastError);
    if (pipeline.lastError) return Health::attention(*pipeline.lastError);
    if (status.extractionUnavailable) return Health::attention(std::string(extractionNeedsModel));
    if (status.phase != PipelineStatus::Phase::idle) return Health::working();
    if (!pipeline.lastRun) return Health::healthy();
    return pipeline.lastRun->status == ExtractionRunStatus::running ? Health::working() : Health::healthy();
}

std::optional<double> callBudgetFraction(const ModelUsageSummary& usage) {
    if (!usage.dailyCallSoftLimit || *usage.dailyCallSoftLimit < 1) return std::nullopt;
    return std::min(1.0, static_cast<double>(usage.callsToday) / static_cast<double>(*usage.dailyCallSoftLimit));
}

std::optional<std::string> tokenSummary(const ModelUsageSummary& usage, std::string_view locale) {
    const auto in = usage.inputTokensThisWeek;
    const auto out = usage.outputTokensThisWeek;
    if (in + out < 1) return std::nullopt;
    const auto written = [&](int64_t value) {
        auto text = DisplayText::integer(value, locale);
        return text.empty() ? std::to_string(value) : text;
    };
    return written(in) + " in \u00B7 " + written(out) + " out";
}

int64_t problemSends(const ModelUsageSummary& usage) {
    int64_t total = 0;
    for (const auto outcome :
         {TransmissionOutcome::declinedByUser, TransmissionOutcome::blockedByPolicy, TransmissionOutcome::failed})
        if (const auto it = usage.outcomesThisWeek.find(outcome); it != usage.outcomesThisWeek.end())
            total += it->second;
    return total;
}

std::vector<double> barHeights(const std::vector<ActivityBucket>& buckets) {
    std::vector<double> heights;
    heights.reserve(buckets.size());
    int64_t largest = 0;
    for (const auto& b : buckets) largest = std::max(largest, b.sourceCount);
    for (const auto& b : buckets)
        heights.push_back(largest < 1 ? 0.0 : static_cast<double>(b.sourceCount) / static_cast<double>(largest));
    return heights;
}

}  // namespace daxel::ui::DashboardPresentation
