#pragma once
// The state behind the chat history list: the listed conversations (the recent ones or the
// results of a typed search), the loading flag and the error text, the keyboard highlight, and
// the three edits a user makes from the list: rename, pin or unpin, delete. Main actor only;
// store calls run off the main thread and continue on it.

#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Protocols/ConversationStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Chat/Model/ChatPresentation.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class ConversationListModel {
public:
    /// Rows asked of the store per refresh.
    static constexpr int64_t limit = 200;
    /// Titles keep at most this many user-perceived characters.
    static constexpr std::size_t maximumTitleLength = 120;

    using Done = std::function<void()>;

    ConversationListModel(MainActor& main, Scheduler& scheduler, std::shared_ptr<ConversationStore> conversations,
                          std::shared_ptr<const WallClock> clock, MonotonicClock::Duration searchDelay);

    const Observed<std::vector<ConversationSummary>>& items() const { return items_; }
    const Observed<bool>& isLoading() const { return isLoading_; }
    const Observed<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
    const Observed<std::string>& searchText() const { return searchText_; }
    const Observed<std::optional<TypedID<Conversation>>>& highlightedID() const { return highlightedID_; }
    const Observed<int64_t>& searchFocusToken() const { return searchFocusToken_; }

    /// Told on the main actor after the list deleted that conversation from the store.
    std::function<void(const TypedID<Conversation>&)> onDeleted;
    /// Told on the main actor after the list saved a changed title or pin.
    std::function<void(const Conversation&)> onChanged;

    /// Searching: the text with spaces and tabs (not line breaks) trimmed is not empty.
    bool isSearching() const;
    /// The rows grouped for display, by the clock's now and the user's calendar.
    std::vector<ConversationSection> sections() const;

    /// Stores a changed text and schedules a search after the search delay.
    void setSearchText(std::string text);
    /// Reloads the rows for the current search text; only the newest refresh is applied.
    /// `done` runs on the main actor once this refresh has ended (also when superseded).
    void refresh(Done done = {});
    void focusSearch();
    /// Moves the highlight through the displayed order, clamped at both ends.
    void moveHighlight(int64_t offset);
    void rename(const TypedID<Conversation>& id, const std::string& title, Done done = {});
    void togglePin(const TypedID<Conversation>& id, Done done = {});
    void remove(const TypedID<Conversation>& id, Done done = {});

private:
    void scheduleSearch();
    void save(Conversation conversation, Done done);
    const ConversationSummary* item(const TypedID<Conversation>& id) const;

    MainActor& main_;
    Scheduler& scheduler_;
    std::shared_ptr<ConversationStore> conversations_;
    std::shared_ptr<const WallClock> clock_;
    MonotonicClock::Duration searchDelay_;

    Observed<std::vector<ConversationSummary>> items_;
    Observed<bool> isLoading_{false};
    Observed<std::optional<std::string>> errorMessage_;
    Observed<std::string> searchText_;
    Observed<std::optional<TypedID<Conversation>>> highlightedID_;
    Observed<int64_t> searchFocusToken_{0};

    TimerHandle searchTask_;
    uint64_t searchGeneration_ = 0;
    uint64_t generation_ = 0;
    WeakSelf<ConversationListModel> self_{this};
};

}  // namespace daxel::ui
