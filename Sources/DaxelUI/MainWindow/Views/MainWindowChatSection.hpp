#pragma once
// The Agent Chat section: the chat workspace over the application's one chat session store (the
// panel and the chat window share it, so the current conversation is the same in all three),
// carrying out the current destination's chat request: a pending "new chat" request starts a
// fresh conversation, a named conversation is opened unless it is already current. Main actor.

#include "DaxelUI/MainWindow/Window/MainWindowEmbeds.hpp"

#include <memory>
#include <optional>

namespace daxel::ui {

/// What the section needs of the chat session store.
class ChatSessionStoring {
public:
    virtual ~ChatSessionStoring() = default;
    /// The conversation of the chat on screen; none while a new chat is not yet saved.
    virtual std::optional<TypedID<Conversation>> currentConversation() const = 0;
    /// Keeps a blank current chat, else makes a new one current.
    virtual void newChat() = 0;
    /// Makes the chat of that conversation current, opening it when needed.
    virtual void open(const TypedID<Conversation>& id) = 0;
    /// The history list beside the current conversation.
    virtual EmbeddedView workspace() = 0;
};

class MainWindowChatSection {
public:
    /// The Agent Chat builder over the store, which it keeps alive.
    static MainWindowEmbeds::ChatBuilder embed(std::shared_ptr<ChatSessionStoring> sessions);

    MainWindowChatSection(std::shared_ptr<ChatSessionStoring> sessions, MainWindowEmbedContext context,
                          ChatSectionRequest request);

    /// Run when the section is shown and again whenever its request changes.
    void apply();
    const ChatSectionRequest& request() const { return request_; }

private:
    std::shared_ptr<ChatSessionStoring> sessions_;
    MainWindowEmbedContext context_;
    ChatSectionRequest request_;
};

}  // namespace daxel::ui
