#pragma once
// Folding a streamed Messages reply, one server-sent event at a time, into the provider-neutral
// results: the text accumulator returns each text piece and keeps what the final LLMResponse
// needs; the tool accumulator keeps every content block by its index, emits text pieces and tool
// calls (started, then ready with their whole input) and builds the final LLMToolResponse,
// thinking blocks with their signatures included so they can go back in the next request.
//
// Event data that is not JSON, events without a type, types neither accumulator reads and events
// that lack a member they need are ignored. An "error" event throws the DaxelError it reports
// and changes nothing. A reply beyond ReplyReading's limits (its text, thinking and tool
// arguments together, or one tool call's arguments) throws ReplyReading::tooLong. Each accumulator is a value used by the one task that reads its reply.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelAI/Transport/ServerSentEventParser.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

class AnthropicStreamAccumulator {
public:
    explicit AnthropicStreamAccumulator(std::string requestedModel) : modelID(std::move(requestedModel)) {}

    /// The text piece of a "text_delta" (also an empty one), or none. Throws the error an
    /// "error" event reports.
    std::optional<std::string> consume(const ServerSentEvent& event, std::string_view provider);

    /// The reply so far: text, model, stop reason, and the usage once some was read.
    LLMResponse response() const;

    std::string text;
    bool isFinished = false;  ///< "message_stop" was seen
    std::string modelID;
    LLMStopReason stopReason = LLMStopReason::other;
    int64_t inputTokens = 0;
    int64_t outputTokens = 0;
    bool sawUsage = false;
};

/// The token counters of a tool-use reply; the last values seen are the reply's totals.
struct AnthropicUsageTally {
    int64_t input = 0;
    int64_t output = 0;
    bool seen = false;

    /// The input counters present (uncached, cache read, cache creation) replace `input` with
    /// their sum; a present "output_tokens" replaces `output`.
    void absorb(const JSONValue* usage);

    bool operator==(const AnthropicUsageTally&) const = default;
};

class AnthropicToolStreamAccumulator {
public:
    /// One content block being received.
    struct Pending {
        struct Text {
            std::string text;
            bool operator==(const Text&) const = default;
        };
        struct ToolUse {
            std::string id;
            std::string name;
            std::string json;  ///< the input's JSON text so far
            bool operator==(const ToolUse&) const = default;
        };
        struct Thinking {
            std::string thinking;
            std::string signature;
            JSONValue::Object extra;  ///< the block's other members as it started, "type" included
            bool operator==(const Thinking&) const = default;
        };
        struct Opaque {
            JSONValue block;
            bool operator==(const Opaque&) const = default;
        };
        std::variant<Text, ToolUse, Thinking, Opaque> value;
        bool operator==(const Pending&) const = default;
    };

    explicit AnthropicToolStreamAccumulator(std::string requestedModel) : modelID(std::move(requestedModel)) {}

    /// The events to deliver, in order (often none). Throws the error an "error" event reports.
    std::vector<LLMToolStreamEvent> consume(const ServerSentEvent& event, std::string_view provider);

    /// Every block so far, in the order the blocks started, reduced by `replayable`.
    LLMToolResponse response() const;
    /// The finished block at `index`: a tool call's input is always a JSON object (an empty one
    /// when its text is blank or not an object); thinking becomes an opaque block.
    std::optional<LLMContentBlock> completed(int64_t index) const;
    /// After a server-side fallback the blocks of the abandoned attempt cannot be sent back: only
    /// the text before the last "fallback" marker stays, followed by every block after it.
    static std::vector<LLMContentBlock> replayable(std::vector<LLMContentBlock> blocks);

private:
    /// Counts bytes of the reply; throws when they pass the reply's limit.
    void received(size_t bytes, std::string_view provider);

public:

    std::map<int64_t, Pending> blocks;
    std::vector<int64_t> order;  ///< indexes in the order their first start arrived
    size_t receivedBytes = 0;    ///< text, thinking and tool arguments so far
    bool isFinished = false;
    std::string modelID;
    LLMStopReason stopReason = LLMStopReason::other;
    AnthropicUsageTally usage;
};

}  // namespace daxel
