#pragma once
// The chat session store as the main window's Agent Chat section asks for it: the current
// conversation, a new chat, opening a conversation, and the workspace view over the store. The
// section's workspace leaves Ctrl+N and Ctrl+K to the main window's own menu and palette.

#include "DaxelUI/Chat/Views/ChatSessionsAdapter.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowChatSection.hpp"

#include <memory>

namespace daxel::ui {

class ChatWorkspaceEmbed final : public ChatSessionStoring {
public:
    static constexpr const char* component = "qrc:/DaxelUI/Chat/qml/ChatWorkspaceView.qml";

    explicit ChatWorkspaceEmbed(std::shared_ptr<ChatSessionStore> sessions) : sessions_(std::move(sessions)) {}

    std::optional<TypedID<Conversation>> currentConversation() const override {
        return (*sessions_->current())->conversationID();
    }
    void newChat() override { sessions_->newChat(); }
    void open(const TypedID<Conversation>& id) override { sessions_->open(id); }
    /// One workspace adapter, made at the first show and kept for the section's later shows.
    EmbeddedView workspace() override {
        if (!adapter_) {
            ChatViews::install();
            adapter_ = std::make_shared<ChatSessionsAdapter>(sessions_);
            adapter_->setWindowShortcuts(false);
        }
        return {component, adapter_};
    }

private:
    std::shared_ptr<ChatSessionStore> sessions_;
    std::shared_ptr<ChatSessionsAdapter> adapter_;
};

}  // namespace daxel::ui
