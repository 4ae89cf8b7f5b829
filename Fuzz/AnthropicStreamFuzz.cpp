// The Anthropic stream accumulators: any body, read line by line as server-sent events, is
// folded without a fault other than the error an "error" event reports; the text accumulator's
// text is the pieces it returned, the tool accumulator's reply holds no more text than its deltas delivered, every
// tool call it readies has an object as input, and each reply it builds can be built again.

#include "DaxelAI/Providers/Anthropic/AnthropicStreamAccumulator.hpp"
#include "DaxelAI/Transport/LineSplitter.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ServerSentEventParser parser;
    AnthropicStreamAccumulator text("claude-requested");
    AnthropicToolStreamAccumulator tools("claude-requested");
    std::string pieces, deltas;
    bool textFailed = false, toolsFailed = false;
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
    for (const int64_t index : tools.order) {
        const auto block = tools.completed(index);
        if (block && std::holds_alternative<LLMContentBlock::ToolUse>(block->value))
            DAXEL_FUZZ_CHECK(std::get<LLMContentBlock::ToolUse>(block->value).input.isObject());
    }
    return 0;
}
