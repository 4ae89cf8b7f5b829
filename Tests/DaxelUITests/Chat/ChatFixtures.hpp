#pragma once
// Chat messages and agent events shaped as the agent stores and streams them.

#include "DaxelUI/Chat/Model/ChatTranscript.hpp"

#include <optional>
#include <string>
#include <vector>

namespace daxel::ui::chatfixtures {

inline const TypedID<Conversation> conversationID{"conv-1"};

inline ToolCall call(std::string id, ToolCallStatus status = ToolCallStatus::running, std::string title = "Searching memory",
                     std::optional<std::string> result = std::nullopt) {
    ToolCall c;
    c.id = std::move(id);
    c.name = "search_memory";
    c.input = JSONValue::object({});
    c.status = status;
    c.displayTitle = std::move(title);
    c.displayResult = std::move(result);
    c.startedAt = Date(100);
    if (status != ToolCallStatus::running) c.finishedAt = Date(101);
    return c;
}

inline ToolResult result(std::string callID, std::string content = "found", bool isError = false) {
    return ToolResult{std::move(callID), std::move(content), isError, {}, {}};
}

inline DraftProposal draft(std::string text, std::string purpose = "reply") {
    return DraftProposal{std::move(text), std::move(purpose), std::nullopt, {}};
}

inline Citation citation(std::string source, std::string excerpt, std::string app = "Mail") {
    Citation c;
    c.sourceRecordID = TypedID<SourceRecord>(std::move(source));
    c.excerpt = std::move(excerpt);
    c.capturedAt = Date(50);
    c.appName = std::move(app);
    return c;
}

inline ChatMessage message(std::string id, ChatRole role, std::vector<ChatContentBlock> blocks,
                           ChatMessageStatus status = ChatMessageStatus::complete(), Date at = Date(200)) {
    return ChatMessage::make(TypedID<ChatMessage>(std::move(id)), conversationID, role, std::move(blocks), {},
                             std::nullopt, std::nullopt, std::move(status), std::nullopt, {}, at);
}

inline ChatMessage question(std::string id, std::string text, Date at = Date(200)) {
    return message(std::move(id), ChatRole::user, {ChatContentBlock::text(std::move(text))}, ChatMessageStatus::complete(), at);
}

inline ChatMessage answer(std::string id, std::vector<ChatContentBlock> blocks,
                          ChatMessageStatus status = ChatMessageStatus::complete()) {
    return message(std::move(id), ChatRole::assistant, std::move(blocks), std::move(status));
}

inline ChatMessage toolResults(std::string id, std::vector<ToolResult> results) {
    std::vector<ChatContentBlock> blocks;
    for (auto& r : results) blocks.push_back(ChatContentBlock::toolResult(std::move(r)));
    return message(std::move(id), ChatRole::user, std::move(blocks));
}

inline ChatSegment text(std::string t) { return ChatSegment::text(std::move(t)); }
inline ChatSegment tools(std::vector<ChatToolStep> steps) { return ChatSegment::tools(std::move(steps)); }
inline ChatToolStep step(ToolCall c, std::optional<ToolResult> r = std::nullopt) { return ChatToolStep{std::move(c), std::move(r)}; }

}  // namespace daxel::ui::chatfixtures
