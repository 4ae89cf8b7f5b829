#pragma once
// The texts the Dashboard's cards show, worked out from the snapshot, the settings and the
// reminders, so the views only lay them out. Stateless; counts and times in the user's locale.

#include "DaxelCore/Dictation/DictationSettings.hpp"
#include "DaxelCore/Models/Dashboard/DashboardSnapshot.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Todo/TodoItem.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui::DashboardText {

// Memory kinds and counts.
std::string_view memoryKindLabel(MemoryKind kind);
/// One item per kind with a count above 0, in the kinds' order: "Facts 1234" (plain digits).
std::vector<std::string> memoryKindItems(const std::map<MemoryKind, int64_t>& counts);
int64_t memoryTotal(const std::map<MemoryKind, int64_t>& counts);

/// "1 capture", "1,234 captures" (0 included in the plural).
std::string captures(int64_t count, std::string_view locale = {});
/// "1 memory", "0 memories".
std::string memories(int64_t count, std::string_view locale = {});

// The pipeline card.
std::string lastRun(const std::optional<ExtractionRun>& run, Date now, std::string_view locale = {});

// The commitments card.
struct Badge {
    std::string text;
    bool isWarning = false;  ///< orange; otherwise the accent colour
    bool operator==(const Badge&) const = default;
};
std::optional<Badge> commitmentBadge(const CommitmentItem& item, Date now, double horizon);

// The usage card.
/// "calls today", or "calls today of " and the guide in plain digits.
std::string callsTodayLabel(const ModelUsageSummary& usage);
/// The guide bar's accessibility value: "33 percent used".
std::string budgetValue(double fraction);
/// "extraction 5 · recall 5 · about you 2": by count, then by the purpose's stored name.
std::string purposes(const ModelUsageSummary& usage);
/// "1 request declined, blocked or failed"; none without such a send.
std::optional<std::string> problemLine(const ModelUsageSummary& usage, std::string_view locale = {});
/// "Last: " purpose " via " provider ", " when; none without a send on record.
std::optional<std::string> lastSend(const std::vector<OutboundTransmission>& sends, Date now,
                                    std::string_view locale = {});

// The home cards.
/// "nothing captured", or the count with its apps: "3 captures: Notes, Mail".
std::string bucketSummary(const ActivityBucket& bucket, std::string_view locale = {});
/// The hovered hour's start time, " · " and its summary; without a valid hovered bar the
/// strip's title.
std::string hourCaption(const std::vector<ActivityBucket>& buckets, std::optional<int> hovered,
                        std::string_view timeZone = {}, std::string_view locale = {});
struct AppTotal {
    std::string name;
    int64_t count = 0;
    bool operator==(const AppTotal&) const = default;
};
/// Captures per app name over the buckets, busiest first, equal counts by name; four at most.
std::vector<AppTotal> topApps(const std::vector<ActivityBucket>& buckets);
/// The first word of the full name, or "there".
std::string firstName(const std::optional<std::string>& fullName);
/// The key's name as the user reads it ("Menu", "Right Ctrl").
std::string dictationKeyWord(DictationKey key);

// The reminders card.
/// "Today, 5:00 PM", "Tomorrow, 9:00 AM", else the abbreviated date with the time.
std::string dueText(Date due, Date now, const Calendar& calendar, std::string_view locale = {});
/// Open and due before now.
bool isOverdue(const TodoItem& item, Date now);
struct Origin {
    std::string text;  ///< "From " + app, or "From memory"
    std::string help;  ///< the evidence in quotation marks, or "Found in your memory"
    bool operator==(const Origin&) const = default;
};
/// Only for reminders found in the memory.
std::optional<Origin> reminderOrigin(const TodoItem& item);
/// Where the due-time editor starts: the due time, or an hour from now.
Date dueEditorStart(const TodoItem& item, Date now);

}  // namespace daxel::ui::DashboardText
