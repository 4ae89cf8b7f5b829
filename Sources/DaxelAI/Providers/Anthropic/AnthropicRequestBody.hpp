#pragma once
// The JSON body of one Messages request, built from a plain or a tool-using model request, and
// its encoding: compact JSON with every object's keys in ascending order, except inside the JSON
// schemas (the output format's and each tool's input schema), which the schema writer lays out
// in its own order. Optional members without a value are left out, never written as null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

/// The protocol word of an effort level: "low", "medium", "high", "xhigh", "max".
std::string_view anthropicEffortWord(LLMEffort effort);

/// The members keep the wire names: the record's keys are exactly the body's keys.
struct AnthropicRequestBody {
    static constexpr std::string_view serverSideFallbackBeta = "server-side-fallback-2026-07-01";
    static constexpr std::string_view thinkingBindingBeta = "thinking-binding-controls-2026-08-01";
    /// System texts of at least this many characters are marked for prompt caching.
    static constexpr std::size_t systemCachingThreshold = 2048;

    struct CacheControl {
        std::string type = "ephemeral";
        bool operator==(const CacheControl&) const = default;
    };
    struct SystemBlock {
        std::string type = "text";
        std::string text;
        std::optional<CacheControl> cache_control;
        bool operator==(const SystemBlock&) const = default;
    };
    /// A message's content: a bare string, or a list of block objects.
    struct MessageContent {
        std::variant<std::string, std::vector<JSONValue>> value;
        bool operator==(const MessageContent&) const = default;
    };
    struct Message {
        std::string role;
        MessageContent content;
        bool operator==(const Message&) const = default;
    };
    struct Tool {
        std::string name;
        std::string description;
        JSONValue input_schema;
        std::optional<bool> strict;  ///< only true is written
        bool operator==(const Tool&) const = default;
    };
    struct OutputFormat {
        std::string type = "json_schema";
        JSONValue schema;
        bool operator==(const OutputFormat&) const = default;
    };
    struct OutputConfig {
        std::optional<std::string> effort;
        std::optional<OutputFormat> format;
        bool operator==(const OutputConfig&) const = default;
    };

    std::string model;
    int64_t max_tokens = 1;
    std::optional<std::vector<SystemBlock>> system;
    std::vector<Message> messages;
    std::optional<std::vector<std::string>> stop_sequences;
    std::optional<OutputConfig> output_config;
    std::optional<bool> stream;       ///< only true is written
    std::optional<std::string> fallbacks;
    std::optional<std::vector<Tool>> tools;
    std::optional<JSONValue> thinking;
    std::optional<CacheControl> cache_control;

    AnthropicRequestBody() = default;
    /// Text turns; `schema` becomes the output format. Temperature, purpose and the included
    /// sources are not sent.
    AnthropicRequestBody(const LLMRequest& request, const std::optional<StructuredOutputSchema>& schema, bool stream);
    /// Turns of content blocks and the tools. `bindingControls` asks for adaptive thinking whose
    /// blocks the server drops on a prefix mismatch; `automaticCaching` marks the whole request
    /// for prompt caching.
    AnthropicRequestBody(const LLMToolRequest& request, bool stream, bool bindingControls, bool automaticCaching);

    /// The beta features the body needs, for the "anthropic-beta" header: the server-side
    /// fallback when `fallbacks` is set, then the thinking binding controls when `thinking`
    /// holds a "block_binding".
    std::vector<std::string> betas() const;

    bool operator==(const AnthropicRequestBody&) const = default;
};

JSONValue daxelEncode(const AnthropicRequestBody::MessageContent& v, CodingContext& c);
AnthropicRequestBody::MessageContent daxelDecode(CodingTag<AnthropicRequestBody::MessageContent>, const JSONValue& j,
                                                 CodingContext& c);
DAXEL_CODABLE(AnthropicRequestBody::CacheControl, type)
DAXEL_CODABLE(AnthropicRequestBody::SystemBlock, type, text, cache_control)
DAXEL_CODABLE(AnthropicRequestBody::Message, role, content)
DAXEL_CODABLE(AnthropicRequestBody::Tool, name, description, input_schema, strict)
DAXEL_CODABLE(AnthropicRequestBody::OutputFormat, type, schema)
DAXEL_CODABLE(AnthropicRequestBody::OutputConfig, effort, format)
DAXEL_CODABLE(AnthropicRequestBody, model, max_tokens, system, messages, stop_sequences, output_config, stream,
              fallbacks, tools, thinking, cache_control)

namespace AnthropicBodyEncoding {

/// The body's bytes. Throws DaxelError::invalidInput("Could not place a JSON schema in the
/// request.") when a schema cannot be put in its place, and the encoder's CodingError for a
/// value that cannot be written (a number that is not finite).
std::string encode(const AnthropicRequestBody& body);

}  // namespace AnthropicBodyEncoding

}  // namespace daxel
