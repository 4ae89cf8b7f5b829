#pragma once
// Between the stored chat and the model: which part of a conversation is sent in full, how its
// stored messages become provider messages that a tool-use provider accepts (every tool use
// answered in the next message, every result answering one, roles alternating, the user
// first), how a model round is stored, and the plain transcript the summariser folds.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"
#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Models/LLMToolUse/LLMContentBlock.hpp"

namespace daxel::AgentHistory {

struct Window {
    std::size_t start = 0;
    std::vector<ChatMessage> messages;
    std::optional<std::string> summary;
};

struct Replay {
    std::vector<LLMBlockMessage> messages;
    std::vector<TypedID<SourceRecord>> includedSourceIDs;
    std::size_t characterCount = 0;
};

inline constexpr std::string_view summaryHeading = "Summary of the earlier conversation:";

/// The messages after the summary's boundary with the summary, or all of them without it.
Window window(const std::vector<ChatMessage>& history, const Conversation& conversation);
Replay replay(const std::vector<ChatMessage>& messages, const std::optional<std::string>& summary);
std::vector<LLMContentBlock> blocks(const ChatMessage& message);
std::vector<ChatContentBlock> storedBlocks(const std::vector<LLMContentBlock>& content,
                                           const std::vector<ToolCall>& calls);
bool hasThinking(const ChatMessage& message);
/// Characters of text, tool results and opaque text; compact JSON bytes of tool inputs.
std::size_t characterCount(const std::vector<LLMBlockMessage>& messages);
/// One line per tool call, answer, sources list and question.
std::string transcript(const std::vector<ChatMessage>& messages);

/// A stored text block in the provider's own form: {"type": "text", "text": text}.
JSONValue textObject(std::string text);
/// Whether the JSON is an object whose "type" is "thinking" or "redacted_thinking".
bool isThinking(const JSONValue& json);

}  // namespace daxel::AgentHistory
