#pragma once
// The chat history list: pinned and recent conversations page by page, each with its number of
// text messages, a preview of the latest one and, for a search, a snippet of its best match.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::ConversationList {

/// The list's page for the query, inside the caller's read.
std::vector<ConversationSummary> summaries(const ConversationQuery& query, Database& db);
/// Conversation id to the snippet of its best-ranked message among the 500 best matches of
/// the (trimmed) search text; empty when the text has no letter or number.
std::map<std::string, std::string> messageMatches(std::string_view text, Database& db);
/// The text on one line (white space runs collapsed to one space, ends trimmed), cut to 160
/// characters followed by "…" when longer. Only the text's first 4 KB are read; a longer text
/// is taken to go on past the preview.
std::string preview(std::string_view text);

}  // namespace daxel::ConversationList
