// Folding a streamed Anthropic reply into events: every data event of a long text reply, and a
// tool call whose input arrives in many small JSON pieces, as the accumulators see them.

#include "DaxelAI/Providers/Anthropic/AnthropicStreamAccumulator.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using daxel::ServerSentEvent;

std::vector<ServerSentEvent> textReply(int deltas) {
    std::vector<ServerSentEvent> events{
        {"message_start", R"({"type":"message_start","message":{"model":"claude-sonnet-5-5","usage":{"input_tokens":900}}})"},
        {"content_block_start", R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})"}};
    for (int i = 0; i < deltas; ++i)
        events.push_back({"content_block_delta",
                          R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":" the review moved"}})"});
    events.push_back({"message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":2000}})"});
    events.push_back({"message_stop", R"({"type":"message_stop"})"});
    return events;
}

std::vector<ServerSentEvent> toolReply(int pieces) {
    std::vector<ServerSentEvent> events{
        {"content_block_start",
         R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"toolu_1","name":"search_memory"}})"},
        {"content_block_delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"items\":["}})"}};
    for (int i = 0; i < pieces; ++i)
        events.push_back({"content_block_delta",
                          R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"\"boat trip\","}})"});
    events.push_back({"content_block_delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"1]}"}})"});
    events.push_back({"content_block_stop", R"({"type":"content_block_stop","index":0})"});
    events.push_back({"message_stop", R"({"type":"message_stop"})"});
    return events;
}

int64_t bytesOf(const std::vector<ServerSentEvent>& events) {
    int64_t bytes = 0;
    for (const auto& e : events) bytes += static_cast<int64_t>(e.data.size());
    return bytes;
}

void BM_TextReplyAccumulation(benchmark::State& state) {
    const auto events = textReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        daxel::AnthropicStreamAccumulator accumulator("claude-sonnet-5-5");
        for (const auto& event : events) benchmark::DoNotOptimize(accumulator.consume(event, "Anthropic"));
        benchmark::DoNotOptimize(accumulator.response());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
    state.SetBytesProcessed(state.iterations() * bytesOf(events));
}
BENCHMARK(BM_TextReplyAccumulation)->Arg(2000);

void BM_ToolInputAccumulation(benchmark::State& state) {
    const auto events = toolReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        daxel::AnthropicToolStreamAccumulator accumulator("claude-sonnet-5-5");
        for (const auto& event : events) benchmark::DoNotOptimize(accumulator.consume(event, "Anthropic"));
        benchmark::DoNotOptimize(accumulator.response());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
    state.SetBytesProcessed(state.iterations() * bytesOf(events));
}
BENCHMARK(BM_ToolInputAccumulation)->Arg(500);

}  // namespace

BENCHMARK_MAIN();
