#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"

#include <algorithm>

namespace daxel {

ChatMessage ChatMessage::make(TypedID<ChatMessage> id, TypedID<Conversation> conversationID, ChatRole role,
                              std::vector<ChatContentBlock> blocks, std::vector<Citation> citations,
                              std::optional<LLMUsage> usage, std::optional<std::string> modelID,
                              ChatMessageStatus status, std::optional<RecallDegradation> degradation,
                              std::vector<std::string> followUpSuggestions, Date createdAt,
                              std::optional<Date> updatedAt) {
    return ChatMessage{std::move(id),       std::move(conversationID), role,
                       std::move(blocks),   std::move(citations),      std::move(usage),
                       std::move(modelID),  std::move(status),         std::move(degradation),
                       std::move(followUpSuggestions), createdAt,      updatedAt.value_or(createdAt)};
}

std::string ChatMessage::text() const {
    std::string out;
    for (const auto& block : blocks)
        if (auto* t = std::get_if<ChatContentBlock::Text>(&block.value)) out += t->text;
    return out;
}

bool ChatMessage::isToolResultCarrier() const {
    return role == ChatRole::user && !blocks.empty() &&
           std::all_of(blocks.begin(), blocks.end(), [](const ChatContentBlock& b) {
               return std::holds_alternative<ChatContentBlock::ToolResultBlock>(b.value);
           });
}

}  // namespace daxel
