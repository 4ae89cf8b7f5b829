// The chat history of the store: conversations, their messages and cutting a conversation back.

#include <algorithm>

#include "DaxelStore/Conversations/ConversationList.hpp"
#include "DaxelStore/Conversations/ConversationRows.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

namespace {

const std::string& messageSelect() {
    static const std::string sql = "SELECT " + std::string(ChatMessageRows::columnList) + " FROM chat_messages";
    return sql;
}

/// The position of a message of that conversation; not-found for any other id. A message of
/// another conversation names no position here: using it would cut or page this conversation at
/// a point that is not one of its own.
ChatMessageRows::Position positionIn(const TypedID<Conversation>& conversationID, const TypedID<ChatMessage>& id,
                                     Database& db) {
    auto position = db.fetchOne("SELECT created_at, seq FROM chat_messages WHERE id = ? AND conversation_id = ?",
                                {id, conversationID}, [](const Row& row) {
                                    return ChatMessageRows::Position{row.date("created_at"), row.int64("seq")};
                                });
    if (!position) throw DaxelError::notFound("chat message", id.rawValue);
    return *position;
}

/// A message this long leaves none of its pages in the cache of the connections that wrote or
/// read it: a long reply is read once into the chat that shows it, and its pages (its row, its
/// overflow chain and its full-text terms, up to the whole cache) would otherwise stay held in
/// every connection that touched it long after the chat let go of it.
constexpr std::size_t longMessageBytes = std::size_t{1} << 20;

std::size_t textBytes(const ChatMessage& m) {
    std::size_t bytes = 0;
    for (const auto& block : m.blocks) {
        if (auto* t = std::get_if<ChatContentBlock::Text>(&block.value)) bytes += t->text.size();
        else if (auto* d = std::get_if<ChatContentBlock::Draft>(&block.value)) bytes += d->draft.text.size();
    }
    return bytes;
}

/// Drops the connection's cached pages after reading `messages` if they were long.
std::vector<ChatMessage> forgettingLongOnes(std::vector<ChatMessage> messages, Database& db) {
    std::size_t bytes = 0;
    for (const auto& m : messages) bytes += textBytes(m);
    if (bytes >= longMessageBytes) db.forgetCachedPages();
    return messages;
}

std::vector<ChatMessage> newestFirstReversed(std::vector<ChatMessage> messages) {
    std::reverse(messages.begin(), messages.end());
    return messages;
}

}  // namespace

Conversation SQLiteMemoryStore::createConversation(const Conversation& conversation) {
    write([&](Database& db) { ConversationRows::insert(conversation, db); });
    return conversation;
}

std::optional<Conversation> SQLiteMemoryStore::conversation(const TypedID<Conversation>& id) {
    return read([&](Database& db) { return ConversationRows::fetch(id.rawValue, db); });
}

std::vector<ConversationSummary> SQLiteMemoryStore::conversations(const ConversationQuery& query) {
    if (query.limit < 1) return {};
    return read([&](Database& db) { return ConversationList::summaries(query, db); });
}

Conversation SQLiteMemoryStore::updateConversation(const Conversation& conversation) {
    refuseIfReadOnly();
    const Date now = clock().now();
    return write([&](Database& db) {
        if (!ConversationRows::fetch(conversation.id.rawValue, db))
            throw DaxelError::notFound("conversation", conversation.id.rawValue);
        Conversation stored = conversation;
        stored.updatedAt = std::max(conversation.updatedAt, now);
        db.execute(
            "UPDATE conversations SET title = ?, is_title_user_set = ?, model_id = ?, origin_json = ?, summary = ?,\n"
            "  summary_through = ?, is_pinned = ?, updated_at = ?\nWHERE id = ?",
            {stored.title, stored.isTitleUserSet, stored.modelID, JSONColumn::encode(stored.origin), stored.summary,
             stored.summaryThrough, stored.isPinned, stored.updatedAt, stored.id});
        return ConversationRows::fetch(stored.id.rawValue, db).value_or(stored);
    });
}

void SQLiteMemoryStore::deleteConversation(const TypedID<Conversation>& id) {
    write([&](Database& db) {
        db.execute("DELETE FROM conversations WHERE id = ?", {id});
        FTSPurge::purge({FTSPurge::Index::chatMessages}, db);
    });
}

void SQLiteMemoryStore::deleteAllConversations() {
    write([&](Database& db) {
        db.execute("DELETE FROM conversations");
        db.execute("INSERT INTO chat_messages_fts(chat_messages_fts) VALUES ('delete-all')");
        FTSPurge::purge({FTSPurge::Index::chatMessages}, db);
    });
}

ChatMessage SQLiteMemoryStore::saveMessage(const ChatMessage& message) {
    auto saved = write([&](Database& db) {
        if (!ConversationRows::fetch(message.conversationID.rawValue, db))
            throw DaxelError::notFound("conversation", message.conversationID.rawValue);
        ChatMessageRows::upsert(message, db);
        ConversationRows::touch(message.conversationID.rawValue, message.updatedAt, db);
        return ChatMessageRows::fetch(message.id.rawValue, db).value_or(message);
    });
    // Its pages were written in the transaction and can be let go only once it has ended.
    if (textBytes(message) >= longMessageBytes)
        mappingStoreErrors([&] { writer_->writeWithoutTransaction([](Database& db) { db.forgetCachedPages(); }); });
    return saved;
}

std::vector<ChatMessage> SQLiteMemoryStore::messages(const TypedID<Conversation>& conversationID, int64_t limit,
                                                     const std::optional<Date>& before) {
    if (limit < 1) return {};
    std::string sql = messageSelect() + " WHERE conversation_id = ?";
    StatementArguments args{conversationID};
    if (before) {
        sql += " AND created_at < ?";
        args.emplace_back(*before);
    }
    sql += " ORDER BY created_at DESC, seq DESC LIMIT ?";
    args.emplace_back(limit);
    return newestFirstReversed(
        read([&](Database& db) { return forgettingLongOnes(db.fetchAll(sql, args, ChatMessageRows::message), db); }));
}

std::vector<ChatMessage> SQLiteMemoryStore::messages(const TypedID<Conversation>& conversationID, int64_t limit,
                                                     const TypedID<ChatMessage>& before) {
    if (limit < 1) return {};
    return newestFirstReversed(read([&](Database& db) {
        const auto at = positionIn(conversationID, before, db);
        return forgettingLongOnes(
            db.fetchAll(messageSelect() +
                            " WHERE conversation_id = ? AND (created_at < ? OR (created_at = ? AND seq < ?))"
                            " ORDER BY created_at DESC, seq DESC LIMIT ?",
                        {conversationID, at.createdAt, at.createdAt, at.seq, limit}, ChatMessageRows::message),
            db);
    }));
}

void SQLiteMemoryStore::deleteMessages(const TypedID<Conversation>& conversationID, const TypedID<ChatMessage>& first) {
    write([&](Database& db) {
        const auto from = positionIn(conversationID, first, db);
        db.execute(
            "DELETE FROM chat_messages\nWHERE conversation_id = ? AND (created_at > ? OR (created_at = ? AND seq >= ?))",
            {conversationID, from.createdAt, from.createdAt, from.seq});
        FTSPurge::purge({FTSPurge::Index::chatMessages}, db);
    });
}

}  // namespace daxel
