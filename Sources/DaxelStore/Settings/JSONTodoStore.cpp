#include "DaxelStore/Settings/JSONTodoStore.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Settings/DocumentCoding.hpp"
#include "DaxelStore/Settings/DocumentStore.hpp"

namespace daxel {

namespace {
constexpr size_t kMaxTitleCharacters = 300;

/// The title trimmed and cut to 300 characters; none when it is blank.
std::optional<std::string> cleanedTitle(std::string_view title) {
    std::string_view trimmed = Text::trimmingWhiteSpace(title);
    if (trimmed.empty()) return std::nullopt;
    return std::string(Text::graphemePrefix(trimmed, kMaxTitleCharacters));
}
}  // namespace

JSONTodoStore::JSONTodoStore(std::filesystem::path fileURL, std::shared_ptr<const WallClock> clock)
    : file_(std::move(fileURL), clock),
      clock_(clock ? std::move(clock) : std::make_shared<SystemWallClock>()),
      document_(DocumentStore::load<Document>(file_)),
      subscribers_(BufferingPolicy::bufferingNewest(1)) {}

std::vector<TodoItem> JSONTodoStore::ordered(std::vector<TodoItem> items) {
    sortForListing(items);
    return items;
}

TodoItem* JSONTodoStore::find(const UUID& id) {
    auto it = std::find_if(document_.items.begin(), document_.items.end(), [&](const TodoItem& t) { return t.id == id; });
    return it == document_.items.end() ? nullptr : &*it;
}

void JSONTodoStore::commit(bool notify) {
    DocumentStore::write(file_, document_);
    if (notify) subscribers_.yield(ordered(document_.items));
}

std::vector<TodoItem> JSONTodoStore::list() {
    std::lock_guard lock(actor_);
    return ordered(document_.items);
}

std::optional<TodoItem> JSONTodoStore::add(const NewTodo& todo) {
    std::lock_guard lock(actor_);
    auto title = cleanedTitle(todo.title);
    if (!title) return std::nullopt;
    if (todo.memoryID) {
        // One to-do per memory, whatever its state.
        for (const auto& item : document_.items)
            if (item.memoryID == todo.memoryID) return item;
        document_.reviewed.insert(*todo.memoryID);
    }
    TodoItem item;
    item.id = UUID::make();
    item.title = std::move(*title);
    item.notes = todo.notes;
    item.isDone = false;
    item.createdAt = clock_->now();
    item.dueAt = todo.dueAt;
    item.origin = todo.origin;
    item.memoryID = todo.memoryID;
    item.evidence = todo.evidence;
    item.sourceApp = todo.sourceApp;
    document_.items.push_back(item);
    commit(true);
    return item;
}

void JSONTodoStore::setDone(const UUID& id, bool done) {
    std::lock_guard lock(actor_);
    TodoItem* item = find(id);
    if (!item || item->isDone == done) return;
    item->isDone = done;
    item->completedAt = done ? std::optional<Date>(clock_->now()) : std::nullopt;
    item->snoozedUntil = std::nullopt;
    commit(true);
}

void JSONTodoStore::update(const UUID& id, const std::optional<std::string>& title,
                           const std::optional<std::optional<Date>>& dueAt) {
    std::lock_guard lock(actor_);
    TodoItem* item = find(id);
    if (!item) return;
    if (title)
        if (auto cleaned = cleanedTitle(*title)) item->title = std::move(*cleaned);
    if (dueAt) {
        item->dueAt = *dueAt;
        item->remindedAt = std::nullopt;
        item->snoozedUntil = std::nullopt;
    }
    commit(true);
}

void JSONTodoStore::snooze(const UUID& id, Date until) {
    std::lock_guard lock(actor_);
    TodoItem* item = find(id);
    if (!item) return;
    item->snoozedUntil = until;
    commit(true);
}

void JSONTodoStore::markReminded(const UUID& id) {
    std::lock_guard lock(actor_);
    TodoItem* item = find(id);
    if (!item) return;
    item->remindedAt = clock_->now();
    item->snoozedUntil = std::nullopt;
    commit(true);
}

void JSONTodoStore::remove(const UUID& id) {
    std::lock_guard lock(actor_);
    std::erase_if(document_.items, [&](const TodoItem& t) { return t.id == id; });
    commit(true);
}

void JSONTodoStore::clearDone() {
    std::lock_guard lock(actor_);
    std::erase_if(document_.items, [](const TodoItem& t) { return t.isDone; });
    commit(true);
}

std::set<std::string> JSONTodoStore::reviewedMemoryIDs() {
    std::lock_guard lock(actor_);
    std::set<std::string> out = document_.reviewed;
    for (const auto& item : document_.items)
        if (item.memoryID) out.insert(*item.memoryID);
    return out;
}

void JSONTodoStore::markReviewed(const std::vector<std::string>& memoryIDs) {
    std::lock_guard lock(actor_);
    const size_t before = document_.reviewed.size();
    document_.reviewed.insert(memoryIDs.begin(), memoryIDs.end());
    if (document_.reviewed.size() > before) commit(false);
}

AsyncStream<std::vector<TodoItem>> JSONTodoStore::updates() {
    std::lock_guard lock(actor_);
    return subscribers_.subscribe(ordered(document_.items));
}

}  // namespace daxel
