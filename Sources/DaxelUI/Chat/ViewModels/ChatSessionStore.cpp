#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"

#include <algorithm>

namespace daxel::ui {

ChatSessionStore::ChatSessionStore(ChatDependencies dependencies)
    : dependencies_(std::move(dependencies)),
      list_(*dependencies_.main, *dependencies_.scheduler, dependencies_.conversations, dependencies_.clock,
            std::chrono::duration_cast<MonotonicClock::Duration>(searchDelay)) {
    current_.set(makeChat(ConversationOrigin::daxel(), std::nullopt));
    list_.onDeleted = [weak = self_.handle()](const TypedID<Conversation>& id) {
        if (ChatSessionStore* store = weak.get()) store->conversationDeleted(id);
    };
    list_.onChanged = [weak = self_.handle()](const Conversation& conversation) {
        if (ChatSessionStore* store = weak.get()) store->conversationChanged(conversation);
    };
}

std::shared_ptr<ChatSessionStore> ChatSessionStore::make(const DaxelServices& services, MainActor& main,
                                                         std::shared_ptr<Scheduler> scheduler) {
    auto dependencies = ChatDependencies::make(
        services, std::chrono::duration_cast<MonotonicClock::Duration>(deltaInterval), main, std::move(scheduler));
    if (!dependencies) return nullptr;
    return std::make_shared<ChatSessionStore>(std::move(*dependencies));
}

std::shared_ptr<ChatViewModel> ChatSessionStore::makeChat(ConversationOrigin origin,
                                                          std::optional<Conversation> conversation) {
    auto chat = std::make_shared<ChatViewModel>(dependencies_, std::move(origin), std::move(conversation));
    configure(*chat);
    return chat;
}

void ChatSessionStore::configure(ChatViewModel& chat) {
    chat.actions = actions_;
    auto weak = self_.handle();
    chat.onConversationCreated = [weak](ChatViewModel& created) {
        if (ChatSessionStore* store = weak.get()) store->registerConversation(created);
    };
    chat.onTurnFinished = [weak](ChatViewModel&) {
        if (ChatSessionStore* store = weak.get()) store->refreshList();
    };
    chat.onLayoutChange = [weak, chatPointer = &chat] {
        ChatSessionStore* store = weak.get();
        // The chat is alive while it calls; only the one on screen reaches the panel.
        if (store && store->current_->get() == chatPointer && store->onLayoutChange) store->onLayoutChange();
    };
}

void ChatSessionStore::refreshList() {
    dependencies_.main->post([weak = self_.handle()] {
        if (ChatSessionStore* store = weak.get()) store->list_.refresh();
    });
}

void ChatSessionStore::registerConversation(ChatViewModel& chat) {
    const auto id = chat.conversationID();
    if (!id) return;
    sessions_[*id] = chat.shared_from_this();
    lastUsed_[*id] = nextStamp();
    evict();
    refreshList();
}

void ChatSessionStore::makeCurrent(const std::shared_ptr<ChatViewModel>& chat) {
    const std::shared_ptr<ChatViewModel> previous = *current_;
    current_.set(chat);
    if (const auto id = chat->conversationID(); id && sessions_.contains(*id)) lastUsed_[*id] = nextStamp();
    if (chat != previous && onLayoutChange) onLayoutChange();
    chat->focusComposer();
}

void ChatSessionStore::startLoading(const std::shared_ptr<ChatViewModel>& chat) {
    dependencies_.main->post([weak = std::weak_ptr<ChatViewModel>(chat)] {
        if (auto chat = weak.lock()) chat->load();
    });
}

void ChatSessionStore::evict() {
    while (sessions_.size() > capacity) {
        std::optional<TypedID<Conversation>> oldest;
        for (const auto& [id, chat] : sessions_) {
            if (chat == *current_ || *chat->isStreaming()) continue;
            if (!oldest || lastUsed_.at(id) < lastUsed_.at(*oldest)) oldest = id;
        }
        if (!oldest) return;
        sessions_.erase(*oldest);
        lastUsed_.erase(*oldest);
    }
}

void ChatSessionStore::start(Done done) {
    auto weak = self_.handle();
    (*current_)->load([weak, done] {
        if (ChatSessionStore* store = weak.get()) {
            store->list_.refresh(done);
            return;
        }
        if (done) done();
    });
}

std::shared_ptr<ChatViewModel> ChatSessionStore::open(const TypedID<Conversation>& id) {
    setShowingHistory(false);
    if (auto kept = session(id)) {
        makeCurrent(kept);
        return kept;
    }
    std::string title = "Chat";
    for (const auto& summary : *list_.items())
        if (summary.id() == id) {
            title = summary.conversation.title;
            break;
        }
    const Date now = dependencies_.clock->now();
    auto placeholder = Conversation::make(id, std::move(title), false, std::nullopt, ConversationOrigin::daxel(),
                                          std::nullopt, std::nullopt, false, now, now);
    auto chat = makeChat(ConversationOrigin::daxel(), std::move(placeholder));
    sessions_[id] = chat;
    lastUsed_[id] = nextStamp();
    evict();
    makeCurrent(chat);
    startLoading(chat);
    return chat;
}

std::shared_ptr<ChatViewModel> ChatSessionStore::newChat() {
    setShowingHistory(false);
    const std::shared_ptr<ChatViewModel> shown = *current_;
    if (shown->isBlank() && !*shown->fieldContext()) {
        shown->focusComposer();
        return shown;
    }
    auto chat = makeChat(ConversationOrigin::daxel(), std::nullopt);
    makeCurrent(chat);
    startLoading(chat);
    chat->focusComposer();
    return chat;
}

std::shared_ptr<ChatViewModel> ChatSessionStore::startFieldAssistChat(const FieldDescriptor& field) {
    setShowingHistory(false);
    auto chat = makeChat(ConversationOrigin::fieldAssist(field), std::nullopt);
    makeCurrent(chat);
    chat->seedFieldPrompt();
    startLoading(chat);
    return chat;
}

std::shared_ptr<ChatViewModel> ChatSessionStore::session(const TypedID<Conversation>& id) const {
    const auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : found->second;
}

bool ChatSessionStore::handleEscape() {
    if (*isShowingHistory_) {
        setShowingHistory(false);
        (*current_)->focusComposer();
        return true;
    }
    return (*current_)->handleEscape();
}

void ChatSessionStore::toggleHistory() {
    setShowingHistory(!*isShowingHistory_);
    if (!*isShowingHistory_) (*current_)->focusComposer();
}

void ChatSessionStore::openHighlighted() {
    if (const auto id = *list_.highlightedID()) open(*id);
}

void ChatSessionStore::setShowingHistory(bool showing) {
    const bool previous = *isShowingHistory_;
    isShowingHistory_.set(showing);
    if (showing && !previous) {
        list_.focusSearch();
        refreshList();
    }
    if (showing != previous && onLayoutChange) onLayoutChange();
}

void ChatSessionStore::memoryChanged() {
    const auto& chat = *current_;
    if (chat && chat->isEmpty() && !*chat->isStreaming()) chat->loadExamples();
}

void ChatSessionStore::providerSettingsChanged() {
    (*current_)->providerSettingsChanged();
    for (auto& [id, chat] : sessions_)
        if (chat != *current_) chat->providerSettingsChanged();
}

void ChatSessionStore::setActions(ChatActions actions) {
    actions_ = std::move(actions);
    for (auto& [id, chat] : sessions_) chat->actions = actions_;
    (*current_)->actions = actions_;
}

void ChatSessionStore::conversationDeleted(const TypedID<Conversation>& id) {
    const auto removed = session(id);
    sessions_.erase(id);
    lastUsed_.erase(id);
    if (removed && *removed->isStreaming()) removed->cancelTurn();
    if ((*current_)->conversationID() == id) {
        auto chat = makeChat(ConversationOrigin::daxel(), std::nullopt);
        makeCurrent(chat);
        startLoading(chat);
    }
}

void ChatSessionStore::conversationChanged(const Conversation& conversation) {
    if (auto kept = session(conversation.id)) kept->conversationDidChange(conversation);
}

}  // namespace daxel::ui
