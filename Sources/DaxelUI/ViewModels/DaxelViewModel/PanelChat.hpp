#pragma once
// What the panel asks of the open chats: the current chat's conversation and whether it has
// turns, whether the history list shows, the list's keyboard highlight, and the commands the
// panel's keys give. `ChatSessionsForPanel` answers it from the application's chat sessions.

#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Support/TypedID.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace daxel::ui {

class ChatSessionStore;

class PanelChat {
public:
    virtual ~PanelChat() = default;
    /// The stored conversation of the current chat, none before its first turn.
    virtual std::optional<TypedID<Conversation>> currentConversationID() const = 0;
    virtual std::size_t currentTurnCount() const = 0;
    virtual bool isShowingHistory() const = 0;
    virtual std::optional<TypedID<Conversation>> highlightedID() const = 0;
    /// Called when a chat changes between empty and not empty, or the history list shows or hides.
    virtual void setOnLayoutChange(std::function<void()> onChange) = 0;

    virtual void send() = 0;
    /// Closes the history list when it is shown; false when there was nothing to close.
    virtual bool handleEscape() = 0;
    virtual void toggleHistory() = 0;
    virtual void openHighlighted() = 0;
    virtual void moveHighlight(int by) = 0;
    virtual void startFieldAssistChat(const FieldDescriptor& field) = 0;
};

/// The panel's view of the application's chat sessions.
class ChatSessionsForPanel final : public PanelChat {
public:
    explicit ChatSessionsForPanel(std::shared_ptr<ChatSessionStore> sessions);
    const std::shared_ptr<ChatSessionStore>& store() const { return sessions_; }

    std::optional<TypedID<Conversation>> currentConversationID() const override;
    std::size_t currentTurnCount() const override;
    bool isShowingHistory() const override;
    std::optional<TypedID<Conversation>> highlightedID() const override;
    void setOnLayoutChange(std::function<void()> onChange) override;
    void send() override;
    bool handleEscape() override;
    void toggleHistory() override;
    void openHighlighted() override;
    void moveHighlight(int by) override;
    void startFieldAssistChat(const FieldDescriptor& field) override;

private:
    std::shared_ptr<ChatSessionStore> sessions_;
};

}  // namespace daxel::ui
