#pragma once
// The answer of a model call: plain or structured, with token usage, the reason generation
// stopped and, while it streams, its events.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

/// Token counts of one call as the provider reported them.
struct LLMUsage {
    int64_t inputTokens = 0;
    int64_t outputTokens = 0;
    bool operator==(const LLMUsage&) const = default;
};
DAXEL_RECORD(LLMUsage, inputTokens, outputTokens)

/// Why the model stopped. Readers of provider data turn an unknown reason into `other`.
enum class LLMStopReason { endTurn, maxTokens, stopSequence, toolUse, refusal, other };
DAXEL_ENUM(LLMStopReason, (endTurn, "end_turn"), (maxTokens, "max_tokens"), (stopSequence, "stop_sequence"),
           (toolUse, "tool_use"), (refusal, "refusal"), (other, "other"))

struct LLMResponse {
    std::string text;
    std::string modelID;
    LLMStopReason stopReason = LLMStopReason::endTurn;
    std::optional<LLMUsage> usage;
    bool operator==(const LLMResponse&) const = default;
};
DAXEL_RECORD(LLMResponse, text, modelID, stopReason, usage)

struct StructuredLLMResponse {
    JSONValue value;
    std::string modelID;
    std::optional<LLMUsage> usage;
    bool operator==(const StructuredLLMResponse&) const = default;
};
DAXEL_RECORD(StructuredLLMResponse, value, modelID, usage)

/// One element of a streamed plain call: text pieces, then the finished response. Never encoded.
struct LLMStreamEvent {
    struct TextDelta {
        std::string text;
        bool operator==(const TextDelta&) const = default;
    };
    struct Completed {
        LLMResponse response;
        bool operator==(const Completed&) const = default;
    };
    using Value = std::variant<TextDelta, Completed>;
    Value value;

    static LLMStreamEvent textDelta(std::string text) { return {TextDelta{std::move(text)}}; }
    static LLMStreamEvent completed(LLMResponse response) { return {Completed{std::move(response)}}; }

    bool operator==(const LLMStreamEvent&) const = default;
};
DAXEL_HASHABLE(LLMStreamEvent::TextDelta, text)
DAXEL_HASHABLE(LLMStreamEvent::Completed, response)
inline size_t hashValue(const LLMStreamEvent& e) { return hashOf(e.value); }

}  // namespace daxel
