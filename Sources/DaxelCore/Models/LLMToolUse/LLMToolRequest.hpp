#pragma once
// One call to a model that may use tools: the tools on offer, the request, the response with its
// text and tool calls, and the events while it streams.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/LLMToolUse/LLMContentBlock.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// A tool the model may call.
struct LLMToolDefinition {
    std::string name;
    std::string description;
    JSONValue inputSchema;  ///< a JSON Schema object
    bool strict = false;
    bool operator==(const LLMToolDefinition&) const = default;
};
DAXEL_RECORD(LLMToolDefinition, name, description, inputSchema, strict)

struct LLMToolRequest {
    LLMPurpose purpose = LLMPurpose::agentChat;
    std::string modelID;
    std::optional<std::string> system;
    std::vector<LLMBlockMessage> messages;
    std::vector<LLMToolDefinition> tools;
    int64_t maxTokens = 0;
    std::optional<LLMEffort> effort;
    std::vector<TypedID<SourceRecord>> includedSourceIDs;
    bool operator==(const LLMToolRequest&) const = default;
};
DAXEL_RECORD(LLMToolRequest, purpose, modelID, system, messages, tools, maxTokens, effort, includedSourceIDs)

struct LLMToolResponse {
    std::vector<LLMContentBlock> content;
    std::string modelID;
    LLMStopReason stopReason = LLMStopReason::endTurn;
    std::optional<LLMUsage> usage;

    /// The texts of the text blocks, in order, joined with nothing between them.
    std::string text() const;
    /// The id, name and input of every tool-use block, in order.
    std::vector<LLMContentBlock::ToolUse> toolUses() const;

    bool operator==(const LLMToolResponse&) const = default;
};
DAXEL_RECORD(LLMToolResponse, content, modelID, stopReason, usage)

/// One element of a streamed tool-using answer. Never encoded.
struct LLMToolStreamEvent {
    struct TextDelta {
        std::string text;
        bool operator==(const TextDelta&) const = default;
    };
    struct ToolUseStarted {
        std::string id;
        std::string name;
        bool operator==(const ToolUseStarted&) const = default;
    };
    struct ToolUseReady {
        std::string id;
        std::string name;
        JSONValue input;
        bool operator==(const ToolUseReady&) const = default;
    };
    struct Completed {
        LLMToolResponse response;
        bool operator==(const Completed&) const = default;
    };
    using Value = std::variant<TextDelta, ToolUseStarted, ToolUseReady, Completed>;
    Value value;

    static LLMToolStreamEvent textDelta(std::string text) { return {TextDelta{std::move(text)}}; }
    static LLMToolStreamEvent toolUseStarted(std::string id, std::string name) {
        return {ToolUseStarted{std::move(id), std::move(name)}};
    }
    static LLMToolStreamEvent toolUseReady(std::string id, std::string name, JSONValue input) {
        return {ToolUseReady{std::move(id), std::move(name), std::move(input)}};
    }
    static LLMToolStreamEvent completed(LLMToolResponse response) { return {Completed{std::move(response)}}; }

    bool operator==(const LLMToolStreamEvent&) const = default;
};
DAXEL_HASHABLE(LLMToolStreamEvent::TextDelta, text)
DAXEL_HASHABLE(LLMToolStreamEvent::ToolUseStarted, id, name)
DAXEL_HASHABLE(LLMToolStreamEvent::ToolUseReady, id, name, input)
DAXEL_HASHABLE(LLMToolStreamEvent::Completed, response)
inline size_t hashValue(const LLMToolStreamEvent& e) { return hashOf(e.value); }

}  // namespace daxel
