#pragma once
// Stand-in for the chat sessions until chat is built: the store cannot be made in the
// application, so chat stays off (no chat actions, chat section or chat window). It holds just
// what the panel asks of the store: the current chat's conversation and turn count, its send,
// the history list with its keyboard highlight, and the layout callback.

#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace daxel::ui {

class ChatSessionStore {
public:
    /// Nothing: the chat services are not built yet.
    static std::shared_ptr<ChatSessionStore> make(const DaxelServices&) { return nullptr; }

    /// The stored conversation of the current chat, none before its first turn.
    std::optional<TypedID<Conversation>> currentConversationID;
    std::size_t currentTurnCount = 0;
    bool isShowingHistory = false;
    /// The history list's keyboard highlight and its moves.
    std::optional<TypedID<Conversation>> highlightedID;
    std::vector<int> highlightMoves;
    std::size_t sends = 0;
    std::vector<FieldDescriptor> fieldAssistChats;
    /// Called when a chat changes between empty and not empty, or the history list shows or hides.
    std::function<void()> onLayoutChange;

    void send() { ++sends; }
    /// Closes the history list when it is shown.
    bool handleEscape() {
        if (!isShowingHistory) return false;
        toggleHistory();
        return true;
    }
    void toggleHistory() {
        isShowingHistory = !isShowingHistory;
        layoutChanged();
    }
    /// Opens the highlighted conversation as the current chat and hides the list.
    void openHighlighted() {
        if (!highlightedID) return;
        currentConversationID = highlightedID;
        isShowingHistory = false;
        layoutChanged();
    }
    void moveHighlight(int by) { highlightMoves.push_back(by); }
    void startFieldAssistChat(const FieldDescriptor& field) { fieldAssistChats.push_back(field); }

private:
    void layoutChanged() {
        if (onLayoutChange) onLayoutChange();
    }
};

}  // namespace daxel::ui
