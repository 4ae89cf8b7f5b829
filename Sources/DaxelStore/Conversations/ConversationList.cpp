#include "DaxelStore/Conversations/ConversationList.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Conversations/ConversationRows.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Search/FTSQuery.hpp"

namespace daxel::ConversationList {

namespace {
constexpr size_t kPreviewCharacters = 160;
/// How much of a message the preview reads: far more than it shows, so that only white space
/// filling all of it leaves the preview short; a message of megabytes costs no more.
constexpr size_t kPreviewSourceBytes = 4096;
}  // namespace

std::map<std::string, std::string> messageMatches(std::string_view text, Database& db) {
    std::map<std::string, std::string> out;
    auto match = FTSQuery::allTerms(text, true);
    if (!match) return out;
    db.forEachRow(
        "SELECT m.conversation_id AS conversation_id,\n"
        "       snippet(chat_messages_fts, 0, '«', '»', '…', 12) AS snippet\n"
        "FROM chat_messages_fts JOIN chat_messages m ON m.seq = chat_messages_fts.rowid\n"
        "WHERE chat_messages_fts MATCH ?\n"
        "ORDER BY rank\n"
        "LIMIT 500",
        {*match}, [&](const Row& row) {
            if (row.isNull("snippet")) return;
            out.try_emplace(row.text("conversation_id"), row.text("snippet"));
        });
    return out;
}

std::string preview(std::string_view text) {
    const bool cut = text.size() > kPreviewSourceBytes;
    if (cut) {
        std::size_t end = kPreviewSourceBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
        // The last character read may go on past the cut.
        text = text.substr(0, Text::graphemeOffset(text, text.size(), -1));
    }
    std::string line;
    for (std::string_view piece : Text::splitOnWhiteSpace(text)) {
        if (!line.empty()) line += ' ';
        line += piece;
    }
    if (!cut && Text::graphemeCount(line) <= kPreviewCharacters) return line;
    return std::string(Text::graphemePrefix(line, kPreviewCharacters)) + "…";
}

std::vector<ConversationSummary> summaries(const ConversationQuery& query, Database& db) {
    const std::string text = query.text.value_or("");
    const std::string_view search = Text::trimmingWhiteSpace(text);
    std::vector<std::string> conditions;
    StatementArguments args;
    std::map<std::string, std::string> matches;
    if (!search.empty()) {
        matches = messageMatches(search, db);
        std::string either = "(title LIKE ? ESCAPE '\\'";
        args.emplace_back("%" + LikePattern::escape(search) + "%");
        if (!matches.empty()) {
            either += " OR id IN (" + placeholders(matches.size()) + ")";
            for (const auto& [id, snippet] : matches) args.emplace_back(id);  // the map keeps them sorted
        }
        conditions.push_back(either + ")");
    }
    if (query.updatedBefore) {
        conditions.push_back("updated_at < ?");
        args.emplace_back(*query.updatedBefore);
    }
    if (query.after) {
        // Rows after the cursor in list order (pinned first, newer first, then identifier), so
        // a page edge never skips or repeats rows that share an update time or a pin state.
        conditions.push_back("(is_pinned < ? OR (is_pinned = ? AND (updated_at < ? OR (updated_at = ? AND id > ?))))");
        const auto& c = *query.after;
        args.insert(args.end(), {c.isPinned, c.isPinned, c.updatedAt, c.updatedAt, c.id});
    }
    std::string sql = "SELECT " + std::string(ConversationRows::columnList) + " FROM conversations";
    for (size_t i = 0; i < conditions.size(); ++i) sql += (i ? " AND " : " WHERE ") + conditions[i];
    sql += " ORDER BY is_pinned DESC, updated_at DESC, id LIMIT ?";
    args.emplace_back(query.limit);

    std::vector<ConversationSummary> out;
    for (auto& conversation : db.fetchAll(sql, args, ConversationRows::conversation)) {
        ConversationSummary summary{std::move(conversation), 0, std::nullopt, std::nullopt};
        const auto& id = summary.conversation.id;
        summary.messageCount =
            db.fetchInt64("SELECT COUNT(*) FROM chat_messages WHERE conversation_id = ? AND plain_text <> ''", {id})
                .value_or(0);
        if (auto latest = db.fetchText(
                "SELECT substr(plain_text, 1, " + std::to_string(kPreviewSourceBytes + 1) +
                    ") FROM chat_messages WHERE conversation_id = ? AND plain_text <> ''\n"
                "ORDER BY created_at DESC, seq DESC LIMIT 1",
                {id}))
            summary.lastMessagePreview = preview(*latest);
        if (auto match = matches.find(id.rawValue); match != matches.end()) summary.matchSnippet = match->second;
        out.push_back(std::move(summary));
    }
    return out;
}

}  // namespace daxel::ConversationList
