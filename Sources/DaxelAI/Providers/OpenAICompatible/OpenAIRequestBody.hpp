#pragma once
// The JSON exchanged with an OpenAI-compatible chat-completions endpoint: the request body made
// from a provider-neutral request, the reading of a whole reply, and the finish-reason and usage
// readings that streamed chunks share. The body is only written and the replies only read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

/// The members keep the wire names: the record's keys are exactly the body's keys. Absent
/// optionals are left out.
struct OpenAIRequestBody {
    struct Message {
        std::string role;
        std::string content;
        bool operator==(const Message&) const = default;
    };
    struct JSONSchemaFormat {
        std::string name;
        std::optional<std::string> description;
        JSONValue schema;
        bool strict = true;
        bool operator==(const JSONSchemaFormat&) const = default;
    };
    struct ResponseFormat {
        std::string type;
        std::optional<JSONSchemaFormat> json_schema;

        /// "json_schema" with the schema's name, description (also an empty one) and schema,
        /// strict.
        static ResponseFormat jsonSchema(const StructuredOutputSchema& schema);
        /// "json_object": any JSON object, no schema.
        static ResponseFormat jsonObject();
        bool operator==(const ResponseFormat&) const = default;
    };

    std::string model;
    std::vector<Message> messages;
    int64_t max_tokens = 1;
    std::optional<double> temperature;
    std::optional<std::vector<std::string>> stop;
    std::optional<ResponseFormat> response_format;
    std::optional<bool> stream;  ///< only true is written

    OpenAIRequestBody() = default;
    /// The request's system text and `extraSystem` (each when present and not empty), joined
    /// by a blank line, go first as one "system" message. Purpose, effort and the included
    /// sources are not sent.
    OpenAIRequestBody(const LLMRequest& request, std::optional<ResponseFormat> responseFormat, bool stream,
                      const std::optional<std::string>& extraSystem);

    bool operator==(const OpenAIRequestBody&) const = default;
};
DAXEL_CODABLE(OpenAIRequestBody::Message, role, content)
DAXEL_CODABLE(OpenAIRequestBody::JSONSchemaFormat, name, description, schema, strict)
DAXEL_CODABLE(OpenAIRequestBody::ResponseFormat, type, json_schema)

DAXEL_CODABLE(OpenAIRequestBody, model, messages, max_tokens, temperature, stop, response_format, stream)

/// The reading of one whole reply.
struct OpenAIResponse {
    std::string text;
    std::string modelID;
    LLMStopReason stopReason = LLMStopReason::other;
    std::optional<LLMUsage> usage;

    /// From the first choice: a non-empty refusal is the text with stop reason `refusal`;
    /// otherwise the message's string content. Throws
    /// DaxelError::invalidModelOutput("The provider's response had no choices.").
    OpenAIResponse(const JSONValue& json, std::string_view requestedModel);

    /// "stop" → endTurn, "length" → maxTokens, "content_filter" → refusal, "tool_calls" and
    /// "function_call" → toolUse; every other reason, and none, → other.
    static LLMStopReason readStopReason(const JSONValue* finishReason);
    /// Prompt and completion tokens; none without a numeric "prompt_tokens".
    static std::optional<LLMUsage> readUsage(const JSONValue* value);

    bool operator==(const OpenAIResponse&) const = default;
};

}  // namespace daxel
