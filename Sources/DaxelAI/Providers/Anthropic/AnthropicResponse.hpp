#pragma once
// The reading of a whole (not streamed) Messages reply, and the two readings the stream
// accumulators share with it: stop-reason words and token usage.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

/// The stop reason of an Anthropic word; every other word, and no word, is `other`.
LLMStopReason anthropicStopReason(const JSONValue* word);

struct AnthropicResponse {
    std::string text;
    std::string modelID;
    LLMStopReason stopReason = LLMStopReason::other;
    std::optional<LLMUsage> usage;

    /// From the parsed reply; `requestedModel` stands in when the reply names no model. The text
    /// is the reply's text blocks joined; every other block is left out. Throws
    /// DaxelError::invalidModelOutput("Anthropic response had no content array.").
    AnthropicResponse(const JSONValue& json, std::string_view requestedModel);

    /// The tokens of a "usage" object: input counts the uncached, cache-read and cache-creation
    /// input tokens together. A missing or non-numeric counter counts 0; no value gives none.
    static std::optional<LLMUsage> readUsage(const JSONValue* value);

    bool operator==(const AnthropicResponse&) const = default;
};

}  // namespace daxel
