#pragma once
// The stored chat conversations and their messages.

#include <cstdint>
#include <optional>
#include <vector>

#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"
#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class ConversationStore {
public:
    virtual ~ConversationStore() = default;

    /// The conversation as stored.
    virtual Conversation createConversation(const Conversation& conversation) = 0;
    virtual std::optional<Conversation> conversation(const TypedID<Conversation>& id) = 0;
    /// The conversations the query asks for, with message count, last-message preview and the
    /// matching snippet.
    virtual std::vector<ConversationSummary> conversations(const ConversationQuery& query) = 0;
    /// The conversation as stored.
    virtual Conversation updateConversation(const Conversation& conversation) = 0;
    /// Deletes the conversation with its messages.
    virtual void deleteConversation(const TypedID<Conversation>& id) = 0;
    virtual void deleteAllConversations() = 0;
    /// Stores a new message or the changed one; returns it as stored.
    virtual ChatMessage saveMessage(const ChatMessage& message) = 0;
    /// At most `limit` messages of the conversation, only those older than `before` when a
    /// time is given.
    virtual std::vector<ChatMessage> messages(const TypedID<Conversation>& conversationID, int64_t limit,
                                              const std::optional<Date>& before) = 0;
    /// The newest `limit` messages that come before the message `before` in conversation order,
    /// oldest first: the next page back, also when messages share the same instant.
    /// DaxelError.notFound ("chat message") when `before` is not a message of the conversation.
    virtual std::vector<ChatMessage> messages(const TypedID<Conversation>& conversationID, int64_t limit,
                                              const TypedID<ChatMessage>& before) = 0;
    /// Deletes the message `first` and every later message of the conversation;
    /// DaxelError.notFound ("chat message") when `first` is not a message of the conversation.
    virtual void deleteMessages(const TypedID<Conversation>& conversationID, const TypedID<ChatMessage>& first) = 0;
};

}  // namespace daxel
