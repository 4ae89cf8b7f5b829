// The Anthropic stream accumulators: any body, read line by line as server-sent events, is
// folded without a fault other than the error an "error" event reports; the text accumulator's
// text is the pieces it returned, the tool accumulator's reply holds no more text than its deltas delivered, every
// tool call it readies has an object as input, and each reply it builds can be built again;
// neither keeps more than a reply's limit. Served by the provider as a streamed reply, the body
// ends either with one completed reply after its final event, or with a DaxelError and no
// completed reply (a body cut before "message_stop", after text or a tool call, is no answer).

#include "DaxelAI/Providers/Anthropic/AnthropicProvider.hpp"
#include "DaxelAI/Providers/Anthropic/AnthropicStreamAccumulator.hpp"
#include "DaxelAI/Providers/ReplyReading.hpp"
#include "DaxelAI/Transport/LineSplitter.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "BodyTransport.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;

namespace {
using fuzz::BodyTransport;


/// The events of a tool stream over the body, and whether it ended with a DaxelError.
void serveAsToolStream(std::string_view body, bool finished) {
    auto transport = std::make_shared<BodyTransport>();
    transport->body = std::string(body);
    ProviderConfiguration c = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("anthropic"));
    c.baseURL = "https://api.anthropic.com/";
    AnthropicProvider provider(c, "sk-ant-fuzz", transport, RetryPolicy(1, 0, 0, 0, [] { return 0.0; }, [](double, std::stop_token) {}),
                               10, false);
    LLMToolRequest request;
    request.modelID = "claude-haiku-5-5";
    request.maxTokens = 100;
    request.messages = {LLMBlockMessage::user("Hi")};
    auto stream = provider.streamWithTools(request);
    int completed = 0;
    try {
        while (auto event = stream.next()) {
            DAXEL_FUZZ_CHECK(completed == 0);  // nothing after the completed reply
            if (std::holds_alternative<LLMToolStreamEvent::Completed>(event->value)) ++completed;
        }
        DAXEL_FUZZ_CHECK(completed == 1 && finished);
    } catch (const DaxelError&) {
        DAXEL_FUZZ_CHECK(completed == 0);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ServerSentEventParser parser;
    AnthropicStreamAccumulator text("claude-requested");
    AnthropicToolStreamAccumulator tools("claude-requested");
    std::string pieces, deltas;
    bool textFailed = false, toolsFailed = false;
    bool finishedFirst = false;  // "message_stop" came before any failure: where the provider stops reading
    for (const auto& line : LineSplitter::lines(fuzz::text(data, size))) {
        const auto event = parser.consume(line);
        if (!event) continue;
        if (!textFailed) {
            try {
                if (auto piece = text.consume(*event, "Anthropic")) pieces += *piece;
            } catch (const DaxelError&) {
                textFailed = true;
            }
        }
        if (!toolsFailed) {
            try {
                for (const auto& out : tools.consume(*event, "Anthropic")) {
                    if (const auto* delta = std::get_if<LLMToolStreamEvent::TextDelta>(&out.value)) deltas += delta->text;
                    if (const auto* ready = std::get_if<LLMToolStreamEvent::ToolUseReady>(&out.value))
                        DAXEL_FUZZ_CHECK(ready->input.isObject());
                }
            } catch (const DaxelError&) {
                toolsFailed = true;
            }
            if (tools.isFinished && !toolsFailed) finishedFirst = true;
        }
    }
    DAXEL_FUZZ_CHECK(text.text == pieces);
    DAXEL_FUZZ_CHECK(text.response().text == text.text);
    const LLMToolResponse reply = tools.response();
    DAXEL_FUZZ_CHECK(reply == tools.response());
    for (const auto& block : reply.content)
        if (const auto* use = std::get_if<LLMContentBlock::ToolUse>(&block.value)) DAXEL_FUZZ_CHECK(use->input.isObject());
    // A reply keeps at most the text it delivered: a block started again or dropped after a
    // fallback loses its text, nothing adds any.
    DAXEL_FUZZ_CHECK(reply.text().size() <= deltas.size());
    DAXEL_FUZZ_CHECK(text.text.size() <= ReplyReading::maxReplyTextBytes);
    DAXEL_FUZZ_CHECK(tools.receivedBytes <= ReplyReading::maxReplyTextBytes);
    for (const int64_t index : tools.order) {
        const auto block = tools.completed(index);
        if (block && std::holds_alternative<LLMContentBlock::ToolUse>(block->value))
            DAXEL_FUZZ_CHECK(std::get<LLMContentBlock::ToolUse>(block->value).input.isObject());
    }
    serveAsToolStream(fuzz::text(data, size), finishedFirst);
    return 0;
}
