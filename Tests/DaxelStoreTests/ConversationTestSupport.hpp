#pragma once
// Small builders of conversations and messages for the chat history tests.

#include <string>
#include <vector>

#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"
#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "StoreTestSupport.hpp"

namespace daxel::testing {

inline Conversation makeConversation(const std::string& id, double updatedAt = 1000, bool pinned = false,
                                     const std::string& title = "Untitled") {
    return Conversation::make(TypedID<Conversation>(id), title, false, std::nullopt, ConversationOrigin::daxel(),
                              std::nullopt, std::nullopt, pinned, Date(500), Date(updatedAt));
}

inline Citation citationOf(const std::string& sourceID, const std::string& excerpt = "an excerpt") {
    return Citation{TypedID<SourceRecord>(sourceID), std::nullopt, excerpt, Date(100), "Notes", std::nullopt,
                    std::nullopt};
}

inline ChatMessage makeMessage(const std::string& id, const std::string& conversationID, double createdAt,
                               std::vector<ChatContentBlock> blocks = {}, std::vector<Citation> citations = {},
                               ChatRole role = ChatRole::assistant) {
    return ChatMessage::make(TypedID<ChatMessage>(id), TypedID<Conversation>(conversationID), role, std::move(blocks),
                             std::move(citations), std::nullopt, std::nullopt, ChatMessageStatus::complete(),
                             std::nullopt, {}, Date(createdAt));
}

inline ChatMessage textMessage(const std::string& id, const std::string& conversationID, double createdAt,
                               const std::string& text) {
    return makeMessage(id, conversationID, createdAt, {ChatContentBlock::text(text)});
}

inline std::vector<std::string> idsOf(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.id.rawValue);
    return out;
}

inline std::vector<std::string> idsOf(const std::vector<ConversationSummary>& summaries) {
    std::vector<std::string> out;
    for (const auto& s : summaries) out.push_back(s.conversation.id.rawValue);
    return out;
}

/// The source rows of one message, in stored order.
inline std::vector<std::string> sourceRowsOf(SQLiteMemoryStore& store, const std::string& messageID) {
    return store.read([&](Database& db) {
        return db.fetchTexts("SELECT source_id FROM chat_message_sources WHERE message_id = ? ORDER BY rowid",
                             {messageID});
    });
}

/// How many messages the chat full-text index finds for a match expression.
inline int64_t chatIndexHits(SQLiteMemoryStore& store, const std::string& match) {
    return store.read([&](Database& db) {
        return db.fetchInt64("SELECT COUNT(*) FROM chat_messages_fts WHERE chat_messages_fts MATCH ?", {match})
            .value_or(-1);
    });
}

}  // namespace daxel::testing
