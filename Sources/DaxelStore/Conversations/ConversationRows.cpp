#include "DaxelStore/Conversations/ConversationRows.hpp"

#include <unordered_set>

namespace daxel {

namespace ConversationRows {

Conversation conversation(const Row& row) {
    Conversation c;
    c.id = TypedID<Conversation>(row.text("id"));
    c.title = row.text("title");
    c.isTitleUserSet = row.boolean("is_title_user_set");
    c.modelID = row.optionalText("model_id");
    c.origin = JSONColumn::decode<ConversationOrigin>(row.textView("origin_json"));
    c.summary = row.optionalText("summary");
    if (auto through = row.optionalText("summary_through")) c.summaryThrough = TypedID<ChatMessage>(*through);
    c.isPinned = row.boolean("is_pinned");
    c.createdAt = row.date("created_at");
    c.updatedAt = row.date("updated_at");
    return c;
}

std::optional<Conversation> fetch(const std::string& id, Database& db) {
    return db.fetchOne("SELECT " + std::string(columnList) + " FROM conversations WHERE id = ?", {id}, conversation);
}

void insert(const Conversation& c, Database& db) {
    db.execute("INSERT INTO conversations (" + std::string(columnList) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {c.id, c.title, c.isTitleUserSet, c.modelID, JSONColumn::encode(c.origin), c.summary, c.summaryThrough,
                c.isPinned, c.createdAt, c.updatedAt});
}

void touch(const std::string& id, Date at, Database& db) {
    db.execute("UPDATE conversations SET updated_at = MAX(updated_at, ?) WHERE id = ?", {at, id});
}

}  // namespace ConversationRows

namespace ChatMessageRows {

namespace {

ChatMessageStatus status(std::string_view text, const std::optional<std::string>& detail) {
    if (text == ChatMessageStatus::Complete::caseName) return ChatMessageStatus::complete();
    if (text == ChatMessageStatus::Streaming::caseName) return ChatMessageStatus::streaming();
    if (text == ChatMessageStatus::Cancelled::caseName) return ChatMessageStatus::cancelled();
    if (text == ChatMessageStatus::Failed::caseName) return ChatMessageStatus::failed(detail.value_or(""));
    throw DaxelError::storage("Unknown chat message status '" + std::string(text) + "' in the database.");
}

std::string_view statusText(const ChatMessageStatus& s) {
    return std::visit([](const auto& c) { return std::decay_t<decltype(c)>::caseName; }, s.value);
}

}  // namespace

ChatMessage message(const Row& row) {
    ChatMessage m;
    m.status = status(row.textView("status"), row.optionalText("status_detail"));
    if (!row.isNull("degradation_json"))
        m.degradation = JSONColumn::decode<RecallDegradation>(row.textView("degradation_json"));
    m.role = decodeRaw<ChatRole>(row.textView("role"));
    m.id = TypedID<ChatMessage>(row.text("id"));
    m.conversationID = TypedID<Conversation>(row.text("conversation_id"));
    m.blocks = JSONColumn::decode<std::vector<ChatContentBlock>>(row.textView("blocks_json"));
    m.citations = JSONColumn::decode<std::vector<Citation>>(row.textView("citations_json"));
    m.followUpSuggestions = JSONColumn::decode<std::vector<std::string>>(row.textView("follow_ups_json"));
    m.modelID = row.optionalText("model_id");
    auto input = row.optionalInt64("input_tokens");
    auto output = row.optionalInt64("output_tokens");
    if (input || output) m.usage = LLMUsage{input.value_or(0), output.value_or(0)};
    m.createdAt = row.date("created_at");
    m.updatedAt = row.date("updated_at");
    return m;
}

std::optional<Position> position(const std::string& id, Database& db) {
    return db.fetchOne("SELECT created_at, seq FROM chat_messages WHERE id = ?", {id},
                       [](const Row& row) { return Position{row.date("created_at"), row.int64("seq")}; });
}

std::optional<ChatMessage> fetch(const std::string& id, Database& db) {
    return db.fetchOne("SELECT " + std::string(columnList) + " FROM chat_messages WHERE id = ?", {id}, message);
}

std::string plainText(const ChatMessage& m) {
    std::string out;
    const auto append = [&](const std::string& piece) {
        if (piece.empty()) return;
        if (!out.empty()) out += "\n\n";
        out += piece;
    };
    for (const auto& block : m.blocks) {
        if (auto* t = std::get_if<ChatContentBlock::Text>(&block.value)) append(t->text);
        else if (auto* d = std::get_if<ChatContentBlock::Draft>(&block.value)) append(d->draft.text);
    }
    return out;
}

std::vector<std::string> sourceIDs(const ChatMessage& m) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    const auto add = [&](const std::string& id) {
        if (seen.insert(id).second) out.push_back(id);
    };
    const auto addCitations = [&](const std::vector<Citation>& citations) {
        for (const auto& c : citations) add(c.sourceRecordID.rawValue);
    };
    addCitations(m.citations);
    for (const auto& block : m.blocks) {
        if (auto* r = std::get_if<ChatContentBlock::ToolResultBlock>(&block.value)) {
            for (const auto& id : r->result.includedSourceIDs) add(id.rawValue);
            addCitations(r->result.citations);
        } else if (auto* d = std::get_if<ChatContentBlock::Draft>(&block.value)) {
            addCitations(d->draft.citations);
        }
    }
    return out;
}

void upsert(const ChatMessage& m, Database& db) {
    // Everything is encoded before the first statement, so a value that cannot be encoded
    // leaves the rows as they were.
    StatementArguments row{m.id,
                           m.conversationID,
                           m.role == ChatRole::assistant ? "assistant" : "user",
                           JSONColumn::encode(m.blocks),
                           plainText(m),
                           JSONColumn::encode(m.citations),
                           m.usage ? DatabaseValue(m.usage->inputTokens) : DatabaseValue(),
                           m.usage ? DatabaseValue(m.usage->outputTokens) : DatabaseValue(),
                           m.modelID,
                           statusText(m.status),
                           std::holds_alternative<ChatMessageStatus::Failed>(m.status.value)
                               ? DatabaseValue(std::get<ChatMessageStatus::Failed>(m.status.value).message)
                               : DatabaseValue(),
                           m.degradation ? DatabaseValue(JSONColumn::encode(*m.degradation)) : DatabaseValue(),
                           JSONColumn::encode(m.followUpSuggestions),
                           m.createdAt,
                           m.updatedAt};
    db.execute("INSERT INTO chat_messages (" + std::string(columnList) +
                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
                   "ON CONFLICT(id) DO UPDATE SET conversation_id = excluded.conversation_id, role = excluded.role, "
                   "blocks_json = excluded.blocks_json, plain_text = excluded.plain_text, "
                   "citations_json = excluded.citations_json, input_tokens = excluded.input_tokens, "
                   "output_tokens = excluded.output_tokens, model_id = excluded.model_id, status = excluded.status, "
                   "status_detail = excluded.status_detail, degradation_json = excluded.degradation_json, "
                   "follow_ups_json = excluded.follow_ups_json, created_at = excluded.created_at, "
                   "updated_at = excluded.updated_at",
               row);
    db.execute("DELETE FROM chat_message_sources WHERE message_id = ?", {m.id});
    for (const auto& source : sourceIDs(m))
        db.execute("INSERT OR IGNORE INTO chat_message_sources (message_id, source_id) VALUES (?, ?)", {m.id, source});
}

}  // namespace ChatMessageRows
}  // namespace daxel
