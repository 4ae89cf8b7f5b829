#pragma once
// Rows of the chat history: conversations and their messages with the source records each
// message refers to. Every function runs inside the caller's transaction and opens nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"
#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

template <>
struct JSONColumnTypeName<ConversationOrigin> {
    static constexpr std::string_view value = "ConversationOrigin";
};
template <>
struct JSONColumnTypeName<std::vector<ChatContentBlock>> {
    static constexpr std::string_view value = "Array<ChatContentBlock>";
};
template <>
struct JSONColumnTypeName<std::vector<Citation>> {
    static constexpr std::string_view value = "Array<Citation>";
};
template <>
struct JSONColumnTypeName<RecallDegradation> {
    static constexpr std::string_view value = "RecallDegradation";
};

namespace ConversationRows {

inline constexpr std::string_view columnList =
    "id, title, is_title_user_set, model_id, origin_json, summary, summary_through, is_pinned, created_at, updated_at";

Conversation conversation(const Row& row);
std::optional<Conversation> fetch(const std::string& id, Database& db);
/// A plain insert of every column; an existing id violates the primary key.
void insert(const Conversation& conversation, Database& db);
/// Moves the conversation's updated_at forward to `at`, never back.
void touch(const std::string& id, Date at, Database& db);

}  // namespace ConversationRows

namespace ChatMessageRows {

inline constexpr std::string_view columnList =
    "id, conversation_id, role, blocks_json, plain_text, citations_json, input_tokens, output_tokens, model_id,\n"
    "status, status_detail, degradation_json, follow_ups_json, created_at, updated_at";

/// Where a message stands in its conversation: messages are ordered by (created_at, seq).
struct Position {
    Date createdAt;
    int64_t seq = 0;
    bool operator==(const Position&) const = default;
};

ChatMessage message(const Row& row);
std::optional<Position> position(const std::string& id, Database& db);
/// The message with that id, decoded, or none.
std::optional<ChatMessage> fetch(const std::string& id, Database& db);

/// The searchable text: the text blocks and draft texts that are not empty, in block order,
/// joined by two line feeds.
std::string plainText(const ChatMessage& message);
/// The distinct source identifiers the message refers to, first occurrence kept: its citations,
/// then per block the tool results' included sources and citations and the drafts' citations.
std::vector<std::string> sourceIDs(const ChatMessage& message);

/// Inserts the message or rewrites its row in place (keeping its seq), then replaces its source
/// rows.
void upsert(const ChatMessage& message, Database& db);

}  // namespace ChatMessageRows
}  // namespace daxel
