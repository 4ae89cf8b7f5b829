#pragma once
// The user's to-dos and reminders: one item, the request to add one, and the to-do store.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

enum class TodoOrigin {
    manual,  ///< typed by the user
    memory,  ///< found in memory
};
DAXEL_ENUM(TodoOrigin, (manual, "manual"), (memory, "memory"))

struct TodoItem {
    using Origin = TodoOrigin;

    UUID id{};
    std::string title{};  ///< once stored: trimmed, at most 300 characters
    std::optional<std::string> notes{};
    bool isDone = false;
    Date createdAt{};
    std::optional<Date> completedAt{};
    std::optional<Date> dueAt{};
    std::optional<Date> remindedAt{};  ///< when the user last dismissed its alert
    std::optional<Date> snoozedUntil{};
    Origin origin = Origin::manual;
    std::optional<std::string> memoryID{};  ///< raw identifier of the memory it was found in
    std::optional<std::string> evidence{};  ///< the quote that shows the commitment
    std::optional<std::string> sourceApp{};  ///< the application the quote was captured in

    /// When the item should alert: never once done; the snooze time when snoozed; else its due
    /// time until the user has dismissed an alert for it.
    std::optional<Date> alertAt() const {
        if (isDone) return std::nullopt;
        if (snoozedUntil) return snoozedUntil;
        if (!dueAt || remindedAt) return std::nullopt;
        return dueAt;
    }

    bool operator==(const TodoItem&) const = default;
};
DAXEL_RECORD(TodoItem, id, title, notes, isDone, createdAt, completedAt, dueAt, remindedAt, snoozedUntil, origin,
             memoryID, evidence, sourceApp)

/// Sorts items into listing order: open items first (those with a due time earliest first, equal
/// due times and items without one the later created first), then done items by completion time
/// (their creation time when none is recorded), latest first. Ties keep their order.
void sortForListing(std::vector<TodoItem>& items);

/// The item to add.
struct NewTodo {
    std::string title{};
    std::optional<std::string> notes{};
    std::optional<Date> dueAt{};
    TodoOrigin origin = TodoOrigin::manual;
    std::optional<std::string> memoryID{};
    std::optional<std::string> evidence{};
    std::optional<std::string> sourceApp{};
};

/// The to-do store. Operations on one instance run one at a time, in call order; those that
/// change the store throw when saving fails (the change stays in effect in memory).
class TodoStoring {
public:
    virtual ~TodoStoring() = default;
    virtual std::vector<TodoItem> list() = 0;
    /// The created item; the existing item for a memory that already has one; none for an empty
    /// title.
    virtual std::optional<TodoItem> add(const NewTodo& todo) = 0;
    virtual void setDone(const UUID& id, bool done) = 0;
    /// A non-empty title replaces the title; a given `dueAt` (whose inner value may be absent to
    /// remove the due time) replaces the due time and clears the reminded and snooze times.
    virtual void update(const UUID& id, const std::optional<std::string>& title,
                        const std::optional<std::optional<Date>>& dueAt) = 0;
    virtual void snooze(const UUID& id, Date until) = 0;
    virtual void markReminded(const UUID& id) = 0;
    virtual void remove(const UUID& id) = 0;
    virtual void clearDone() = 0;
    virtual std::set<std::string> reviewedMemoryIDs() = 0;
    virtual void markReviewed(const std::vector<std::string>& memoryIDs) = 0;
    /// The current list at once, then the whole list after every saved change; a slow consumer
    /// gets only the newest list.
    virtual AsyncStream<std::vector<TodoItem>> updates() = 0;
};

}  // namespace daxel
