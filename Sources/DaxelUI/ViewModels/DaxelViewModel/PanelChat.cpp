#include "DaxelUI/ViewModels/DaxelViewModel/PanelChat.hpp"

#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"

namespace daxel::ui {

ChatSessionsForPanel::ChatSessionsForPanel(std::shared_ptr<ChatSessionStore> sessions)
    : sessions_(std::move(sessions)) {}

std::optional<TypedID<Conversation>> ChatSessionsForPanel::currentConversationID() const {
    const auto& chat = *sessions_->current();
    if (!chat || !*chat->conversation()) return std::nullopt;
    return (*chat->conversation())->id;
}

std::size_t ChatSessionsForPanel::currentTurnCount() const {
    const auto& chat = *sessions_->current();
    return chat ? chat->transcript().turns.size() : 0;
}

bool ChatSessionsForPanel::isShowingHistory() const { return *sessions_->isShowingHistory(); }

std::optional<TypedID<Conversation>> ChatSessionsForPanel::highlightedID() const {
    return *sessions_->list().highlightedID();
}

void ChatSessionsForPanel::setOnLayoutChange(std::function<void()> onChange) {
    sessions_->onLayoutChange = std::move(onChange);
}

void ChatSessionsForPanel::send() {
    if (const auto& chat = *sessions_->current()) chat->send();
}

bool ChatSessionsForPanel::handleEscape() { return sessions_->handleEscape(); }

void ChatSessionsForPanel::toggleHistory() { sessions_->toggleHistory(); }

void ChatSessionsForPanel::openHighlighted() { sessions_->openHighlighted(); }

void ChatSessionsForPanel::moveHighlight(int by) { sessions_->list().moveHighlight(by); }

void ChatSessionsForPanel::startFieldAssistChat(const FieldDescriptor& field) {
    sessions_->startFieldAssistChat(field);
}

}  // namespace daxel::ui
