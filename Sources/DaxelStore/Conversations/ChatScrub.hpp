#pragma once
// Rewrites the chat messages that cite deleted evidence, inside the deletion's own write
// transaction, so that no conversation keeps quoting text the user removed.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"

namespace daxel {

class Database;

struct ChatScrub {
    /// What replaces the content of a tool result that carried deleted evidence, and every copy
    /// of deleted evidence text found elsewhere in a message.
    static constexpr std::string_view removalNotice = "[Removed: the source was deleted]";
    /// Copies of evidence text shorter than this (in characters) are not searched for: a few
    /// words occur by chance in text that never saw the evidence.
    static constexpr size_t shortestEvidenceText = 16;

    /// What one deletion takes out of the messages of one conversation.
    struct Removal {
        std::unordered_set<std::string> deletedSourceIDs;
        /// The deleted evidence as the conversation holds it: the excerpts of its citations and
        /// the contents of the tool results that showed it to the model.
        std::vector<std::string> evidenceTexts;
        /// The tool calls whose results showed deleted evidence; their shown results go too.
        std::unordered_set<std::string> toolCallIDs;
    };

    /// Rewrites every message citing one of `deletedSourceIDs` (free of duplicates), the other
    /// messages of the same conversations that repeat the deleted evidence, and the summaries
    /// of those conversations that covered it; throws the database's error, which aborts the
    /// caller's transaction.
    static void scrub(const std::vector<std::string>& deletedSourceIDs, Database& db);

    /// The message without its references to deleted sources: citations dropped and markers
    /// renumbered, tool results that carried deleted evidence replaced by the notice, draft
    /// citations filtered.
    static ChatMessage scrubbed(const ChatMessage& message, const std::unordered_set<std::string>& deleted);
    /// The same, and every copy of the removal's evidence texts replaced by the notice in text,
    /// draft, provider and tool-call blocks, the shown results of its tool calls replaced, and
    /// the model's own text in provider blocks renumbered like the text blocks.
    static ChatMessage scrubbed(const ChatMessage& message, const Removal& removal);

    /// The removal a message contributes: its deleted citations' excerpts, the contents of its
    /// tool results that carried deleted evidence and the ids of their calls.
    static void collect(const ChatMessage& message, Removal& removal);
};

}  // namespace daxel
