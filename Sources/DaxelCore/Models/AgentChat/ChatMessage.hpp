#pragma once
// One message of a chat conversation: who wrote it, its content blocks, its citations, usage and
// state.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Models/AgentChat/DraftProposal.hpp"
#include "DaxelCore/Models/AgentChat/ToolCall.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

/// The user's question (also a message that only carries tool results back), or the agent.
enum class ChatRole { user, assistant };
DAXEL_ENUM(ChatRole, (user, "user"), (assistant, "assistant"))

struct ChatContentBlock {
    /// Text as the user sees it.
    struct Text {
        static constexpr std::string_view caseName = "text";
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct ToolCallBlock {
        static constexpr std::string_view caseName = "toolCall";
        ToolCall call;
        bool operator==(const ToolCallBlock&) const = default;
    };
    struct ToolResultBlock {
        static constexpr std::string_view caseName = "toolResult";
        ToolResult result;
        bool operator==(const ToolResultBlock&) const = default;
    };
    struct Draft {
        static constexpr std::string_view caseName = "draft";
        DraftProposal draft;
        bool operator==(const Draft&) const = default;
    };
    /// Content for the model in a provider's own block form; never part of the visible text.
    struct ProviderOpaque {
        static constexpr std::string_view caseName = "providerOpaque";
        JSONValue json;
        bool operator==(const ProviderOpaque&) const = default;
    };
    using Value = std::variant<Text, ToolCallBlock, ToolResultBlock, Draft, ProviderOpaque>;
    Value value;

    static ChatContentBlock text(std::string text) { return {Text{std::move(text)}}; }
    static ChatContentBlock toolCall(ToolCall call) { return {ToolCallBlock{std::move(call)}}; }
    static ChatContentBlock toolResult(ToolResult result) { return {ToolResultBlock{std::move(result)}}; }
    static ChatContentBlock draft(DraftProposal draft) { return {Draft{std::move(draft)}}; }
    static ChatContentBlock providerOpaque(JSONValue json) { return {ProviderOpaque{std::move(json)}}; }

    bool operator==(const ChatContentBlock&) const = default;
};
DAXEL_SINGLE_PAYLOAD(ChatContentBlock::Text, text)
DAXEL_SINGLE_PAYLOAD(ChatContentBlock::ToolCallBlock, call)
DAXEL_SINGLE_PAYLOAD(ChatContentBlock::ToolResultBlock, result)
DAXEL_SINGLE_PAYLOAD(ChatContentBlock::Draft, draft)
DAXEL_SINGLE_PAYLOAD(ChatContentBlock::ProviderOpaque, json)
DAXEL_PAYLOAD_ENUM(ChatContentBlock)

struct ChatMessageStatus {
    struct Complete {
        static constexpr std::string_view caseName = "complete";
        bool operator==(const Complete&) const = default;
    };
    struct Streaming {
        static constexpr std::string_view caseName = "streaming";
        bool operator==(const Streaming&) const = default;
    };
    struct Cancelled {
        static constexpr std::string_view caseName = "cancelled";
        bool operator==(const Cancelled&) const = default;
    };
    /// The turn ended with an error; its description.
    struct Failed {
        static constexpr std::string_view caseName = "failed";
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    using Value = std::variant<Complete, Streaming, Cancelled, Failed>;
    Value value;

    static ChatMessageStatus complete() { return {Complete{}}; }
    static ChatMessageStatus streaming() { return {Streaming{}}; }
    static ChatMessageStatus cancelled() { return {Cancelled{}}; }
    static ChatMessageStatus failed(std::string message) { return {Failed{std::move(message)}}; }

    bool operator==(const ChatMessageStatus&) const = default;
};
DAXEL_RECORD(ChatMessageStatus::Complete)
DAXEL_RECORD(ChatMessageStatus::Streaming)
DAXEL_RECORD(ChatMessageStatus::Cancelled)
DAXEL_SINGLE_PAYLOAD(ChatMessageStatus::Failed, message)
DAXEL_PAYLOAD_ENUM(ChatMessageStatus)

struct ChatMessage {
    TypedID<ChatMessage> id;
    TypedID<Conversation> conversationID;
    ChatRole role = ChatRole::user;
    std::vector<ChatContentBlock> blocks;
    std::vector<Citation> citations;
    std::optional<LLMUsage> usage;
    std::optional<std::string> modelID;
    ChatMessageStatus status = ChatMessageStatus::complete();
    std::optional<RecallDegradation> degradation;
    std::vector<std::string> followUpSuggestions;
    Date createdAt;
    Date updatedAt;

    /// A message whose `updatedAt` is `createdAt` unless given.
    static ChatMessage make(TypedID<ChatMessage> id, TypedID<Conversation> conversationID, ChatRole role,
                            std::vector<ChatContentBlock> blocks, std::vector<Citation> citations,
                            std::optional<LLMUsage> usage, std::optional<std::string> modelID, ChatMessageStatus status,
                            std::optional<RecallDegradation> degradation, std::vector<std::string> followUpSuggestions,
                            Date createdAt, std::optional<Date> updatedAt = std::nullopt);

    /// The texts of the text blocks, in block order, joined with nothing between them.
    std::string text() const;
    /// A user message made only of tool results: it carries them back to the model and is no
    /// question of the user.
    bool isToolResultCarrier() const;

    bool operator==(const ChatMessage&) const = default;
};
DAXEL_RECORD(ChatMessage, id, conversationID, role, blocks, citations, usage, modelID, status, degradation,
             followUpSuggestions, createdAt, updatedAt)

}  // namespace daxel
