#pragma once
// Reminders found in memory: what the reminder planner is given, what it returns, and the
// planner itself.

#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Todo/TodoItem.hpp"

namespace daxel {

/// One commitment memory offered to the planner, with the stored captures its provenance cites
/// (each once, never none).
struct ReminderCandidate {
    Memory memory;
    std::vector<SourceRecord> sources;
};

/// A reminder planned from one candidate; turned into a to-do item at once, never stored.
struct PlannedReminder {
    TypedID<Memory> memoryID;
    std::string title;  ///< trimmed, 3 to 140 characters
    std::optional<Date> dueAt{};  ///< already resolved against now and the time zone
    std::string evidence;  ///< a quote from one of the candidate's sources
    std::optional<std::string> sourceApp{};  ///< the application of that source

    /// The to-do item the reminder engine adds for it: found in memory, without notes.
    NewTodo newTodo() const {
        return NewTodo{title, std::nullopt, dueAt, TodoOrigin::memory, memoryID.rawValue, evidence, sourceApp};
    }

    bool operator==(const PlannedReminder&) const = default;
};
DAXEL_HASHABLE(PlannedReminder, memoryID, title, dueAt, evidence, sourceApp)

/// Plans reminders from commitments: at most one per candidate, each backed by a quote from its
/// sources; an empty answer is normal. May throw the model call's error.
class ReminderPlanning {
public:
    virtual ~ReminderPlanning() = default;
    virtual std::vector<PlannedReminder> plan(const std::vector<ReminderCandidate>& candidates, Date now,
                                              const std::optional<std::string>& userName,
                                              const TimeZone& timeZone) = 0;
};

}  // namespace daxel
