#pragma once
// The blocks of a tool-using conversation with a model, and the messages made of them.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

struct LLMContentBlock {
    /// Plain text written by the user or by the model.
    struct Text {
        static constexpr std::string_view caseName = "text";
        std::string text;
        bool operator==(const Text&) const = default;
    };
    /// The model asks to call the tool `name` with `input`; `id` names the call.
    struct ToolUse {
        static constexpr std::string_view caseName = "toolUse";
        std::string id;
        std::string name;
        JSONValue input;
        bool operator==(const ToolUse&) const = default;
    };
    /// The outcome of a tool call, sent back to the model.
    struct ToolResult {
        static constexpr std::string_view caseName = "toolResult";
        std::string toolUseID;
        std::string content;
        bool isError = false;
        bool operator==(const ToolResult&) const = default;
    };
    /// A provider's own block, kept whole so it can be sent back unchanged.
    struct Opaque {
        static constexpr std::string_view caseName = "opaque";
        JSONValue json;
        bool operator==(const Opaque&) const = default;
    };
    using Value = std::variant<Text, ToolUse, ToolResult, Opaque>;
    Value value;

    static LLMContentBlock text(std::string text) { return {Text{std::move(text)}}; }
    static LLMContentBlock toolUse(std::string id, std::string name, JSONValue input) {
        return {ToolUse{std::move(id), std::move(name), std::move(input)}};
    }
    static LLMContentBlock toolResult(std::string toolUseID, std::string content, bool isError) {
        return {ToolResult{std::move(toolUseID), std::move(content), isError}};
    }
    static LLMContentBlock opaque(JSONValue json) { return {Opaque{std::move(json)}}; }

    bool operator==(const LLMContentBlock&) const = default;
};
DAXEL_SINGLE_PAYLOAD(LLMContentBlock::Text, text)
DAXEL_RECORD(LLMContentBlock::ToolUse, id, name, input)
DAXEL_RECORD(LLMContentBlock::ToolResult, toolUseID, content, isError)
DAXEL_SINGLE_PAYLOAD(LLMContentBlock::Opaque, json)
DAXEL_PAYLOAD_ENUM(LLMContentBlock)

struct LLMBlockMessage {
    LLMRole role = LLMRole::user;
    std::vector<LLMContentBlock> content;

    /// A user message of exactly one text block holding `text` unchanged.
    static LLMBlockMessage user(std::string text) { return {LLMRole::user, {LLMContentBlock::text(std::move(text))}}; }

    bool operator==(const LLMBlockMessage&) const = default;
};
DAXEL_RECORD(LLMBlockMessage, role, content)

}  // namespace daxel
