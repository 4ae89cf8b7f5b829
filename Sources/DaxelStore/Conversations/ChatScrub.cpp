#include "DaxelStore/Conversations/ChatScrub.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Conversations/CitationRenumbering.hpp"
#include "DaxelStore/Conversations/ConversationRows.hpp"
#include "DaxelStore/Database/RowCoding.hpp"

namespace daxel {

namespace {

constexpr size_t kIDsPerStatement = 500;

using DeletedSet = std::unordered_set<std::string>;

bool cites(const Citation& c, const DeletedSet& deleted) { return deleted.contains(c.sourceRecordID.rawValue); }

std::vector<Citation> kept(const std::vector<Citation>& citations, const DeletedSet& deleted) {
    std::vector<Citation> out;
    for (const auto& c : citations)
        if (!cites(c, deleted)) out.push_back(c);
    return out;
}

bool carriesDeleted(const ToolResult& r, const DeletedSet& deleted) {
    return std::any_of(r.includedSourceIDs.begin(), r.includedSourceIDs.end(),
                       [&](const auto& id) { return deleted.contains(id.rawValue); }) ||
           std::any_of(r.citations.begin(), r.citations.end(), [&](const auto& c) { return cites(c, deleted); });
}

/// Rewrites the texts of one message: copies of deleted evidence become the notice, and the
/// model's own text is renumbered like the text blocks when citations were dropped.
class TextCleaner {
public:
    TextCleaner(const std::vector<std::string>& evidence, const std::map<int, int>* renumbering)
        : evidence_(evidence), renumbering_(renumbering) {
        // Longer texts first, so a text that contains a shorter one is replaced whole.
        std::sort(evidence_.begin(), evidence_.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        evidence_.erase(std::unique(evidence_.begin(), evidence_.end()), evidence_.end());
    }

    std::string clean(std::string text) const {
        for (const auto& piece : evidence_) {
            for (size_t at = text.find(piece); at != std::string::npos;
                 at = text.find(piece, at + ChatScrub::removalNotice.size())) {
                text.replace(at, piece.size(), ChatScrub::removalNotice);
            }
        }
        return text;
    }
    std::string renumbered(std::string text) const {
        return renumbering_ ? CitationRenumbering::apply(*renumbering_, text) : text;
    }
    void clean(JSONValue& value) const {
        if (auto* s = value.mutableString()) *s = clean(std::move(*s));
        else if (auto* a = value.mutableArray())
            for (auto& v : *a) clean(v);
        else if (auto* o = value.mutableObject())
            for (auto& [key, v] : *o) clean(v);
    }
    /// A provider block holding the model's text ("type" "text") gets the same renumbering
    /// as the text shown to the user, so a replay does not point the model at other sources.
    void cleanProviderBlock(JSONValue& value) const {
        clean(value);
        auto* object = value.mutableObject();
        if (!object) return;
        auto type = object->find("type");
        auto text = object->find("text");
        if (type == object->end() || text == object->end() || !type->second.stringValue() ||
            *type->second.stringValue() != "text")
            return;
        if (auto* s = text->second.mutableString()) *s = renumbered(std::move(*s));
    }

private:
    std::vector<std::string> evidence_;
    const std::map<int, int>* renumbering_;
};

void addEvidence(std::string_view text, std::vector<std::string>& into) {
    std::string_view trimmed = Text::trimmingWhiteSpace(text);
    if (Text::graphemeCount(trimmed) >= ChatScrub::shortestEvidenceText) into.emplace_back(trimmed);
}

}  // namespace

ChatMessage ChatScrub::scrubbed(const ChatMessage& message, const DeletedSet& deleted) {
    return scrubbed(message, Removal{deleted, {}, {}});
}

ChatMessage ChatScrub::scrubbed(const ChatMessage& message, const Removal& removal) {
    const DeletedSet& deleted = removal.deletedSourceIDs;
    ChatMessage out = message;

    std::map<int, int> renumbering;
    std::vector<Citation> citations;
    for (size_t i = 0; i < message.citations.size(); ++i) {
        if (cites(message.citations[i], deleted)) continue;
        citations.push_back(message.citations[i]);
        renumbering.emplace(static_cast<int>(i + 1), static_cast<int>(citations.size()));
    }
    const bool dropped = citations.size() != message.citations.size();
    out.citations = std::move(citations);
    const TextCleaner cleaner(removal.evidenceTexts, dropped ? &renumbering : nullptr);

    for (auto& block : out.blocks) {
        std::visit(
            [&](auto& b) {
                using B = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<B, ChatContentBlock::Text>) {
                    b.text = cleaner.renumbered(cleaner.clean(std::move(b.text)));
                } else if constexpr (std::is_same_v<B, ChatContentBlock::ToolResultBlock>) {
                    ToolResult& r = b.result;
                    if (carriesDeleted(r, deleted)) {
                        r.content = std::string(removalNotice);
                        r.citations = kept(r.citations, deleted);
                        std::erase_if(r.includedSourceIDs, [&](const auto& id) { return deleted.contains(id.rawValue); });
                    } else {
                        r.content = cleaner.clean(std::move(r.content));
                    }
                } else if constexpr (std::is_same_v<B, ChatContentBlock::Draft>) {
                    b.draft.text = cleaner.clean(std::move(b.draft.text));
                    b.draft.citations = kept(b.draft.citations, deleted);
                } else if constexpr (std::is_same_v<B, ChatContentBlock::ToolCallBlock>) {
                    ToolCall& call = b.call;
                    cleaner.clean(call.input);
                    if (call.displayResult) {
                        call.displayResult = removal.toolCallIDs.contains(call.id)
                                                 ? std::string(removalNotice)
                                                 : cleaner.clean(std::move(*call.displayResult));
                    }
                } else {
                    cleaner.cleanProviderBlock(b.json);
                }
            },
            block.value);
    }
    return out;
}

void ChatScrub::collect(const ChatMessage& message, Removal& removal) {
    const DeletedSet& deleted = removal.deletedSourceIDs;
    const auto excerpts = [&](const std::vector<Citation>& citations) {
        for (const auto& c : citations)
            if (cites(c, deleted)) addEvidence(c.excerpt, removal.evidenceTexts);
    };
    excerpts(message.citations);
    for (const auto& block : message.blocks) {
        if (auto* r = std::get_if<ChatContentBlock::ToolResultBlock>(&block.value)) {
            if (!carriesDeleted(r->result, deleted)) continue;
            addEvidence(r->result.content, removal.evidenceTexts);
            excerpts(r->result.citations);
            removal.toolCallIDs.insert(r->result.toolCallID);
        } else if (auto* d = std::get_if<ChatContentBlock::Draft>(&block.value)) {
            excerpts(d->draft.citations);
        }
    }
}

namespace {

/// True when the conversation's summary was written from (or quotes) a message that cited the
/// deleted evidence: its boundary lies at or after one of them, it has no usable boundary, or
/// it repeats the evidence.
bool summaryCovers(const Conversation& conversation, const std::vector<ChatMessageRows::Position>& affected,
                   const std::vector<std::string>& evidence, Database& db) {
    if (!conversation.summary) return false;
    for (const auto& piece : evidence)
        if (conversation.summary->find(piece) != std::string::npos) return true;
    if (!conversation.summaryThrough) return true;
    auto through = ChatMessageRows::position(conversation.summaryThrough->rawValue, db);
    if (!through) return true;
    return std::any_of(affected.begin(), affected.end(), [&](const auto& p) {
        return p.createdAt < through->createdAt || (p.createdAt == through->createdAt && p.seq <= through->seq);
    });
}

}  // namespace

void ChatScrub::scrub(const std::vector<std::string>& deletedSourceIDs, Database& db) {
    const DeletedSet deleted(deletedSourceIDs.begin(), deletedSourceIDs.end());
    std::set<std::string> messageIDs;
    for (size_t start = 0; start < deletedSourceIDs.size(); start += kIDsPerStatement) {
        const size_t count = std::min(kIDsPerStatement, deletedSourceIDs.size() - start);
        StatementArguments args(deletedSourceIDs.begin() + static_cast<std::ptrdiff_t>(start),
                                deletedSourceIDs.begin() + static_cast<std::ptrdiff_t>(start + count));
        for (auto& id : db.fetchTexts(
                 "SELECT DISTINCT message_id FROM chat_message_sources WHERE source_id IN (" + placeholders(count) + ")",
                 args))
            messageIDs.insert(std::move(id));
    }
    if (messageIDs.empty()) return;

    struct Affected {
        Removal removal;
        std::vector<ChatMessage> messages;
        std::vector<ChatMessageRows::Position> positions;
    };
    std::map<std::string, Affected> byConversation;
    for (const auto& id : messageIDs) {
        auto message = ChatMessageRows::fetch(id, db);
        if (!message) continue;
        auto& entry = byConversation[message->conversationID.rawValue];
        entry.removal.deletedSourceIDs = deleted;
        collect(*message, entry.removal);
        if (auto position = ChatMessageRows::position(id, db)) entry.positions.push_back(*position);
        entry.messages.push_back(std::move(*message));
    }

    for (auto& [conversationID, entry] : byConversation) {
        // Copies of the evidence and the shown results of its tool calls may sit in any message
        // of the conversation, so then every message of it is checked.
        const bool wholeConversation = !entry.removal.evidenceTexts.empty() || !entry.removal.toolCallIDs.empty();
        const auto messages = wholeConversation
                                  ? db.fetchAll("SELECT " + std::string(ChatMessageRows::columnList) +
                                                    " FROM chat_messages WHERE conversation_id = ? ORDER BY id",
                                                {conversationID}, ChatMessageRows::message)
                                  : entry.messages;
        for (const auto& message : messages) {
            ChatMessage rewritten = scrubbed(message, entry.removal);
            if (rewritten != message) ChatMessageRows::upsert(rewritten, db);
        }
        if (auto conversation = ConversationRows::fetch(conversationID, db);
            conversation && summaryCovers(*conversation, entry.positions, entry.removal.evidenceTexts, db))
            db.execute("UPDATE conversations SET summary = NULL, summary_through = NULL WHERE id = ?",
                       {conversationID});
    }
}

}  // namespace daxel
