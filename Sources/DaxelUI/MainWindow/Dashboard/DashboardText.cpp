#include "DaxelUI/MainWindow/Dashboard/DashboardText.hpp"

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardPresentation.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace daxel::ui::DashboardText {

namespace {

constexpr std::array<MemoryKind, 7> dashboardKindsInOrder{MemoryKind::fact,       MemoryKind::event,
                                                        MemoryKind::decision,   MemoryKind::commitment,
                                                        MemoryKind::preference, MemoryKind::observation,
                                                        MemoryKind::summary};

std::string dashboardCounted(int64_t count, std::string_view one, std::string_view many, std::string_view locale) {
    return DisplayText::integer(count, locale) + " " + std::string(count == 1 ? one : many);
}

/// Splits at spaces, dropping empty pieces; the first piece, if any.
std::optional<std::string> dashboardFirstWord(std::string_view text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    const auto end = text.find(' ', start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

}  // namespace

std::string_view memoryKindLabel(MemoryKind kind) {
    switch (kind) {
        case MemoryKind::fact: return "Facts";
        case MemoryKind::event: return "Events";
        case MemoryKind::decision: return "Decisions";
        case MemoryKind::commitment: return "Commitments";
        case MemoryKind::preference: return "Preferences";
        case MemoryKind::observation: return "Observations";
        case MemoryKind::summary: return "Summaries";
    }
    return {};
}

std::vector<std::string> memoryKindItems(const std::map<MemoryKind, int64_t>& counts) {
    std::vector<std::string> items;
    for (MemoryKind kind : dashboardKindsInOrder) {
        const auto found = counts.find(kind);
        if (found == counts.end() || found->second <= 0) continue;
        items.push_back(std::string(memoryKindLabel(kind)) + " " + std::to_string(found->second));
    }
    return items;
}

int64_t memoryTotal(const std::map<MemoryKind, int64_t>& counts) {
    int64_t total = 0;
    for (const auto& [kind, count] : counts) total += count;
    return total;
}

std::string captures(int64_t count, std::string_view locale) { return dashboardCounted(count, "capture", "captures", locale); }

std::string memories(int64_t count, std::string_view locale) { return dashboardCounted(count, "memory", "memories", locale); }

std::string lastRun(const std::optional<ExtractionRun>& run, Date now, std::string_view locale) {
    if (!run) return "Not yet";
    const std::string when = DisplayText::relative(run->finishedAt.value_or(run->startedAt), now, locale);
    switch (run->status) {
        case ExtractionRunStatus::running: return "Running, started " + when;
        case ExtractionRunStatus::succeeded: return when + ", " + memories(run->acceptedMemories, locale) + " learned";
        case ExtractionRunStatus::failed: return when + ", failed";
    }
    return when;
}

std::optional<Badge> commitmentBadge(const CommitmentItem& item, Date now, double horizon) {
    switch (DashboardPresentation::due(item, now, horizon)) {
        case DashboardPresentation::Due::overdue: return Badge{"Overdue", true};
        case DashboardPresentation::Due::dueSoon: return Badge{"Due soon", false};
        case DashboardPresentation::Due::later:
        case DashboardPresentation::Due::undated: return std::nullopt;
    }
    return std::nullopt;
}

std::string callsTodayLabel(const ModelUsageSummary& usage) {
    if (!usage.dailyCallSoftLimit) return "calls today";
    return "calls today of " + std::to_string(*usage.dailyCallSoftLimit);
}

std::string budgetValue(double fraction) {
    return std::to_string(static_cast<int64_t>(std::trunc(fraction * 100))) + " percent used";
}

std::string purposes(const ModelUsageSummary& usage) {
    std::vector<std::pair<LLMPurpose, int64_t>> entries(usage.callsByPurposeThisWeek.begin(),
                                                        usage.callsByPurposeThisWeek.end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return enumText(a.first) < enumText(b.first);
    });
    std::string text;
    for (const auto& [purpose, count] : entries) {
        if (!text.empty()) text += " \u00B7 ";
        text += DisplayText::purpose(purpose) + " " + std::to_string(count);
    }
    return text;
}

std::optional<std::string> problemLine(const ModelUsageSummary& usage, std::string_view locale) {
    const int64_t problems = DashboardPresentation::problemSends(usage);
    if (problems <= 0) return std::nullopt;
    return dashboardCounted(problems, "request", "requests", locale) + " declined, blocked or failed";
}

std::optional<std::string> lastSend(const std::vector<OutboundTransmission>& sends, Date now,
                                    std::string_view locale) {
    if (sends.empty()) return std::nullopt;
    const auto& last = sends.front();
    return "Last: " + DisplayText::purpose(last.purpose) + " via " + last.providerName + ", " +
           DisplayText::relative(last.occurredAt, now, locale);
}

std::string bucketSummary(const ActivityBucket& bucket, std::string_view locale) {
    if (bucket.sourceCount < 1) return "nothing captured";
    std::string text = captures(bucket.sourceCount, locale);
    for (std::size_t i = 0; i < bucket.topApps.size(); ++i) text += (i == 0 ? ": " : ", ") + bucket.topApps[i].appName;
    return text;
}

std::string hourCaption(const std::vector<ActivityBucket>& buckets, std::optional<int> hovered,
                        std::string_view timeZone, std::string_view locale) {
    if (!hovered || *hovered < 0 || static_cast<std::size_t>(*hovered) >= buckets.size())
        return "Captures by hour, today";
    const auto& bucket = buckets[static_cast<std::size_t>(*hovered)];
    return DisplayText::time(bucket.interval.start, locale, timeZone) + " \u00B7 " + bucketSummary(bucket, locale);
}

std::vector<AppTotal> topApps(const std::vector<ActivityBucket>& buckets) {
    std::map<std::string, int64_t> totals;
    for (const auto& bucket : buckets)
        for (const auto& app : bucket.topApps) totals[app.appName] += app.count;
    std::vector<AppTotal> sorted;
    for (const auto& [name, count] : totals) sorted.push_back({name, count});
    // The map gives the names in order; a stable sort by count keeps that order for ties.
    std::stable_sort(sorted.begin(), sorted.end(), [](const AppTotal& a, const AppTotal& b) { return a.count > b.count; });
    if (sorted.size() > 4) sorted.resize(4);
    return sorted;
}

std::string firstName(const std::optional<std::string>& fullName) {
    if (!fullName) return "there";
    std::string_view name = *fullName;
    const auto start = name.find_first_not_of(" \t");
    if (start == std::string_view::npos) return "there";
    name = name.substr(start, name.find_last_not_of(" \t") - start + 1);
    return dashboardFirstWord(name).value_or("there");
}

std::string dictationKeyWord(DictationKey key) { return displayName(key); }

std::string dueText(Date due, Date now, const Calendar& calendar, std::string_view locale) {
    const std::string& zone = calendar.timeZone().identifier;
    const Date day = calendar.startOfDay(due);
    if (day == calendar.startOfDay(now)) return "Today, " + DisplayText::time(due, locale, zone);
    if (auto tomorrow = calendar.addingDays(1, now); tomorrow && calendar.startOfDay(*tomorrow) == day)
        return "Tomorrow, " + DisplayText::time(due, locale, zone);
    return DisplayText::timestamp(due, locale, zone);
}

bool isOverdue(const TodoItem& item, Date now) { return !item.isDone && item.dueAt && *item.dueAt < now; }

std::optional<Origin> reminderOrigin(const TodoItem& item) {
    if (item.origin != TodoItem::Origin::memory) return std::nullopt;
    Origin origin;
    origin.text = item.sourceApp ? "From " + *item.sourceApp : "From memory";
    origin.help = item.evidence ? "\u201C" + *item.evidence + "\u201D" : "Found in your memory";
    return origin;
}

Date dueEditorStart(const TodoItem& item, Date now) { return item.dueAt.value_or(now.adding(3'600)); }

}  // namespace daxel::ui::DashboardText
