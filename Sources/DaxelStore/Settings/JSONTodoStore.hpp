#pragma once
// The to-dos and reminders in "reminders.json", with the memories reminder planning has looked at.

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelCore/Todo/TodoItem.hpp"
#include "DaxelStore/Settings/DocumentFile.hpp"

namespace daxel {

class JSONTodoStore final : public TodoStoring {
public:
    /// The stored document.
    struct Document {
        std::vector<TodoItem> items;     ///< in the order they were added
        std::set<std::string> reviewed;  ///< memories reminder planning has looked at
        bool operator==(const Document&) const = default;
    };

    /// Loads the document; a file that cannot be read or decoded is set aside and the store
    /// starts empty.
    JSONTodoStore(std::filesystem::path fileURL, std::shared_ptr<const WallClock> clock);

    const std::filesystem::path& fileURL() const noexcept { return file_.url(); }

    std::vector<TodoItem> list() override;
    std::optional<TodoItem> add(const NewTodo& todo) override;
    void setDone(const UUID& id, bool done) override;
    void update(const UUID& id, const std::optional<std::string>& title,
                const std::optional<std::optional<Date>>& dueAt) override;
    void snooze(const UUID& id, Date until) override;
    void markReminded(const UUID& id) override;
    void remove(const UUID& id) override;
    void clearDone() override;
    /// The reviewed memories and the memory of every stored to-do.
    std::set<std::string> reviewedMemoryIDs() override;
    void markReviewed(const std::vector<std::string>& memoryIDs) override;
    AsyncStream<std::vector<TodoItem>> updates() override;

    std::size_t subscriberCount() const { return subscribers_.subscriberCount(); }

    /// Open to-dos (due ones earliest first, then the newest), then done ones, latest finished first.
    static std::vector<TodoItem> ordered(std::vector<TodoItem> items);

private:
    TodoItem* find(const UUID& id);
    /// Writes the whole document and, when `notify`, tells every subscriber. A failure to
    /// encode, to create the folder or to write is thrown; the change stays in memory.
    void commit(bool notify);

    std::mutex actor_;  // held for whole operations, writes included
    DocumentFile file_;
    std::shared_ptr<const WallClock> clock_;
    Document document_;
    AsyncStreamBroadcaster<std::vector<TodoItem>> subscribers_;
};

DAXEL_CODABLE(JSONTodoStore::Document, items, reviewed)

}  // namespace daxel
