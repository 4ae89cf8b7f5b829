#pragma once
// The application's open chats: the chat on screen (`current`), the history list and whether it
// is shown instead of the chat, and up to 12 chats kept by conversation, so reopening a kept
// conversation shows its chat as it was left, with a running turn still running. Every chat
// surface shows the same store. Main actor only.

#include "DaxelUI/Chat/ViewModels/ChatViewModel.hpp"
#include "DaxelUI/Chat/ViewModels/ConversationListModel.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace daxel::ui {

class ChatSessionStore {
public:
    /// Kept chats beyond this many are let go, least recently used first.
    static constexpr std::size_t capacity = 12;
    /// How long streamed text waits before it is shown.
    static constexpr auto deltaInterval = std::chrono::milliseconds(33);
    /// The debounce of typed history searches.
    static constexpr auto searchDelay = std::chrono::milliseconds(180);

    using Done = std::function<void()>;

    explicit ChatSessionStore(ChatDependencies dependencies);
    /// None when the container has no agent or no conversation store.
    static std::shared_ptr<ChatSessionStore> make(const DaxelServices& services, MainActor& main,
                                                  std::shared_ptr<Scheduler> scheduler);
    ChatSessionStore(const ChatSessionStore&) = delete;
    ChatSessionStore& operator=(const ChatSessionStore&) = delete;

    const Observed<std::shared_ptr<ChatViewModel>>& current() const { return current_; }
    ConversationListModel& list() { return list_; }
    const ConversationListModel& list() const { return list_; }
    const Observed<bool>& isShowingHistory() const { return isShowingHistory_; }
    void setShowingHistory(bool showing);
    const ChatActions& actions() const { return actions_; }
    /// Hands the actions to every kept chat and then to the current one.
    void setActions(ChatActions actions);
    /// Called when the surface switches between history and chat, to another chat, or between
    /// an empty and a non-empty chat.
    std::function<void()> onLayoutChange;
    const ChatDependencies& dependencies() const { return dependencies_; }

    /// Loads the first chat, then fills the history list; `done` runs on the main actor after.
    void start(Done done = {});
    std::shared_ptr<ChatViewModel> open(const TypedID<Conversation>& id);
    std::shared_ptr<ChatViewModel> newChat();
    std::shared_ptr<ChatViewModel> startFieldAssistChat(const FieldDescriptor& field);
    std::shared_ptr<ChatViewModel> session(const TypedID<Conversation>& id) const;
    bool handleEscape();
    void toggleHistory();
    void openHighlighted();

    /// The memory may hold something new: an empty current chat reads its example questions
    /// again, so its empty state follows the memory.
    void memoryChanged();
    /// The active provider or its models changed: the shown chat and the kept ones offer the
    /// models of what answers them now.
    void providerSettingsChanged();

    /// The number of kept chats.
    std::size_t keptCount() const { return sessions_.size(); }

private:
    std::shared_ptr<ChatViewModel> makeChat(ConversationOrigin origin, std::optional<Conversation> conversation);
    void configure(ChatViewModel& chat);
    void registerConversation(ChatViewModel& chat);
    void makeCurrent(const std::shared_ptr<ChatViewModel>& chat);
    void startLoading(const std::shared_ptr<ChatViewModel>& chat);
    uint64_t nextStamp() { return ++useCounter_; }
    void evict();
    void conversationDeleted(const TypedID<Conversation>& id);
    void conversationChanged(const Conversation& conversation);
    void refreshList();

    ChatDependencies dependencies_;
    Observed<std::shared_ptr<ChatViewModel>> current_;
    ConversationListModel list_;
    Observed<bool> isShowingHistory_{false};
    ChatActions actions_;
    std::map<TypedID<Conversation>, std::shared_ptr<ChatViewModel>> sessions_;
    std::map<TypedID<Conversation>, uint64_t> lastUsed_;
    uint64_t useCounter_ = 0;
    WeakSelf<ChatSessionStore> self_{this};
};

}  // namespace daxel::ui
