#include "DaxelAI/Providers/Anthropic/AnthropicStreamAccumulator.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daxel {
namespace {

ServerSentEvent data(std::string json, std::optional<std::string> name = std::nullopt) { return {std::move(name), std::move(json)}; }

const ServerSentEvent messageStart =
    data(R"({"type":"message_start","message":{"model":"claude-live","usage":{"input_tokens":10,"cache_read_input_tokens":5,"output_tokens":1}}})");
const ServerSentEvent messageDelta =
    data(R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":42}})");
const ServerSentEvent messageStop = data(R"({"type":"message_stop"})");

ServerSentEvent blockStart(int index, const std::string& block) {
    return data(R"({"type":"content_block_start","index":)" + std::to_string(index) + R"(,"content_block":)" + block + "}");
}
ServerSentEvent blockDelta(int index, const std::string& delta) {
    return data(R"({"type":"content_block_delta","index":)" + std::to_string(index) + R"(,"delta":)" + delta + "}");
}
ServerSentEvent blockStop(int index) { return data(R"({"type":"content_block_stop","index":)" + std::to_string(index) + "}"); }
ServerSentEvent textDelta(int index, const std::string& text) {
    return blockDelta(index, R"({"type":"text_delta","text":")" + text + R"("})");
}

std::vector<LLMToolStreamEvent> feed(AnthropicToolStreamAccumulator& accumulator, const std::vector<ServerSentEvent>& events) {
    std::vector<LLMToolStreamEvent> out;
    for (const auto& event : events)
        for (auto& e : accumulator.consume(event, "Anthropic")) out.push_back(std::move(e));
    return out;
}

TEST(AnthropicStreamAccumulator, FoldsATextReply) {
    AnthropicStreamAccumulator accumulator("asked");
    std::vector<std::optional<std::string>> returned;
    for (const auto& event : {messageStart, blockStart(0, R"({"type":"text","text":"ignored"})"), textDelta(0, "Hel"),
                              textDelta(1, ""), textDelta(1, "lo"), blockStop(0), data(R"({"type":"ping"})"),
                              data("not json"), messageDelta})
        returned.push_back(accumulator.consume(event, "Anthropic"));
    EXPECT_EQ(returned, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "Hel", "", "lo", std::nullopt,
                                                                 std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_FALSE(accumulator.isFinished);
    accumulator.consume(messageStop, "Anthropic");
    EXPECT_TRUE(accumulator.isFinished);
    EXPECT_EQ(accumulator.response(), (LLMResponse{"Hello", "claude-live", LLMStopReason::endTurn, LLMUsage{15, 42}}));
}

TEST(AnthropicStreamAccumulator, TypeComesFromTheDataOrElseTheEventName) {
    AnthropicStreamAccumulator accumulator("asked");
    accumulator.consume(data("{}"), "Anthropic");
    EXPECT_FALSE(accumulator.isFinished);
    accumulator.consume(data("{}", "message_stop"), "Anthropic");
    EXPECT_TRUE(accumulator.isFinished);
    EXPECT_EQ(accumulator.response(), (LLMResponse{"", "asked", LLMStopReason::other, std::nullopt}));
}

TEST(AnthropicStreamAccumulator, ErrorEventsFail) {
    struct Case {
        std::string data;
        DaxelError expected;
    };
    const Case cases[] = {
        {R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})",
         DaxelError::providerUnavailable("Anthropic", "overloaded_error: Overloaded")},
        {R"({"type":"error","error":{"type":"api_error","message":"Internal"}})",
         DaxelError::providerUnavailable("Anthropic", "api_error: Internal")},
        {R"({"type":"error","error":{"type":"invalid_request_error","message":"Bad"}})",
         DaxelError::providerRejected("Anthropic", 200, "invalid_request_error: Bad")},
        {R"({"type":"error"})", DaxelError::providerRejected("Anthropic", 200, "error: stream error")},
    };
    for (const auto& c : cases) {
        AnthropicStreamAccumulator text("m");
        AnthropicToolStreamAccumulator tools("m");
        for (auto consume : {std::function<void()>([&] { text.consume(data(c.data), "Anthropic"); }),
                             std::function<void()>([&] { tools.consume(data(c.data), "Anthropic"); })}) {
            try {
                consume();
                ADD_FAILURE() << c.data;
            } catch (const DaxelError& e) {
                EXPECT_EQ(e, c.expected) << c.data;
            }
        }
    }
}

TEST(AnthropicStreamAccumulator, ErrorMessagesAreRedacted) {
    AnthropicStreamAccumulator accumulator("m");
    const std::string key = "sk-ant-api03-" + std::string(40, 'B');
    try {
        accumulator.consume(data(R"({"type":"error","error":{"type":"overloaded_error","message":"bad key )" + key + R"("}})"),
                            "Anthropic");
        FAIL();
    } catch (const DaxelError& e) {
        const std::string reason = e.as<DaxelError::ProviderUnavailable>()->reason;
        EXPECT_TRUE(reason.starts_with("overloaded_error: bad key ")) << reason;
        EXPECT_EQ(reason.find(key), std::string::npos);
    }
}

TEST(AnthropicToolStreamAccumulator, TextToolCallsAndThinking) {
    AnthropicToolStreamAccumulator accumulator("asked");
    const auto events = feed(accumulator, {
        messageStart,
        blockStart(0, R"({"type":"thinking","thinking":"","signature":"","budget":3})"),
        blockDelta(0, R"({"type":"thinking_delta","thinking":"Let me "})"),
        blockDelta(0, R"({"type":"thinking_delta","thinking":"look."})"),
        blockDelta(0, R"({"type":"signature_delta","signature":"AB"})"),
        blockDelta(0, R"({"type":"signature_delta","signature":"CD"})"),
        blockStop(0),
        blockStart(1, R"({"type":"text","text":""})"),
        textDelta(1, ""),
        textDelta(1, "Searching"),
        blockStop(1),
        blockStart(2, R"({"type":"tool_use","name":"search_memory","input":{}})"),
        blockDelta(2, R"({"type":"input_json_delta","partial_json":"{\"query\": \"bo"})"),
        blockDelta(2, R"({"type":"input_json_delta","partial_json":"ats\"}"})"),
        blockDelta(2, R"({"type":"text_delta","text":"mismatched"})"),
        textDelta(7, "never started"),
        blockStop(2),
        blockStart(3, R"({"type":"tool_use","id":"toolu_X","name":"open"})"),
        blockDelta(3, R"({"type":"input_json_delta","partial_json":"[1,2]"})"),
        blockStop(3),
        blockStart(4, R"({"type":"server_tool_use","id":"srv"})"),
        blockDelta(4, R"({"type":"citations_delta","citation":{}})"),
        blockStop(4),
        messageDelta,
        data(R"({"type":"message_delta","delta":{"stop_reason":"tool_use"}})"),
    });
    EXPECT_FALSE(accumulator.isFinished);
    feed(accumulator, {messageStop});
    EXPECT_TRUE(accumulator.isFinished);

    const std::vector<LLMToolStreamEvent> expectedEvents = {
        LLMToolStreamEvent::textDelta("Searching"),
        LLMToolStreamEvent::toolUseStarted("toolu_2", "search_memory"),
        LLMToolStreamEvent::toolUseReady("toolu_2", "search_memory", JSONValue::object({{"query", "boats"}})),
        LLMToolStreamEvent::toolUseStarted("toolu_X", "open"),
        LLMToolStreamEvent::toolUseReady("toolu_X", "open", JSONValue::emptyObject()),
    };
    EXPECT_EQ(events, expectedEvents);

    const LLMToolResponse response = accumulator.response();
    EXPECT_EQ(response.modelID, "claude-live");
    EXPECT_EQ(response.stopReason, LLMStopReason::toolUse);
    EXPECT_EQ(response.usage, (LLMUsage{15, 42}));
    const std::vector<LLMContentBlock> expectedBlocks = {
        LLMContentBlock::opaque(JSONValue::object({{"type", "thinking"}, {"thinking", "Let me look."}, {"signature", "ABCD"}, {"budget", 3}})),
        LLMContentBlock::text("Searching"),
        LLMContentBlock::toolUse("toolu_2", "search_memory", JSONValue::object({{"query", "boats"}})),
        LLMContentBlock::toolUse("toolu_X", "open", JSONValue::emptyObject()),
        LLMContentBlock::opaque(JSONValue::object({{"type", "server_tool_use"}, {"id", "srv"}})),
    };
    EXPECT_EQ(response.content, expectedBlocks);
}

TEST(AnthropicToolStreamAccumulator, ToolInputThatIsNotAnObjectBecomesAnEmptyObject) {
    for (const char* pieces : {"", "   ", "[1]", "\\\"text\\\"", "{\\\"a\\\":", "not json"}) {
        AnthropicToolStreamAccumulator accumulator("m");
        std::vector<ServerSentEvent> events = {blockStart(0, R"({"type":"tool_use","id":"t","name":"n"})")};
        if (*pieces) events.push_back(blockDelta(0, std::string(R"({"type":"input_json_delta","partial_json":")") + pieces + R"("})"));
        events.push_back(blockStop(0));
        const auto out = feed(accumulator, events);
        ASSERT_EQ(out.size(), 2u) << pieces;
        EXPECT_EQ(out[1], LLMToolStreamEvent::toolUseReady("t", "n", JSONValue::emptyObject())) << pieces;
    }
}

TEST(AnthropicToolStreamAccumulator, ABlockStartedAgainKeepsItsFirstPlace) {
    AnthropicToolStreamAccumulator accumulator("m");
    const auto out = feed(accumulator, {blockStart(5, R"({"type":"text","text":"a"})"), blockStart(2, R"({"type":"text","text":"b"})"),
                                        blockStart(5, R"({"type":"text","text":"c"})"),
                                        data(R"({"type":"content_block_start","index":"1","content_block":{}})"),
                                        data(R"({"type":"content_block_start","index":1})")});
    EXPECT_EQ(out, (std::vector<LLMToolStreamEvent>{LLMToolStreamEvent::textDelta("a"), LLMToolStreamEvent::textDelta("b"),
                                                    LLMToolStreamEvent::textDelta("c")}));
    EXPECT_EQ(accumulator.order, (std::vector<int64_t>{5, 2}));
    EXPECT_EQ(accumulator.response().content, (std::vector<LLMContentBlock>{LLMContentBlock::text("c"), LLMContentBlock::text("b")}));
}

TEST(AnthropicToolStreamAccumulator, FallbackKeepsTheTextBeforeTheLastMarker) {
    const auto thinking = LLMContentBlock::opaque(JSONValue::object({{"type", "thinking"}, {"thinking", "t"}, {"signature", "s"}}));
    const auto marker = LLMContentBlock::opaque(JSONValue::object({{"type", "fallback"}, {"model", "claude-sonnet-5-5"}}));
    const auto call1 = LLMContentBlock::toolUse("1", "a", JSONValue::emptyObject());
    const auto call2 = LLMContentBlock::toolUse("2", "b", JSONValue::emptyObject());
    const auto textA = LLMContentBlock::text("A");
    const auto textB = LLMContentBlock::text("B");

    EXPECT_EQ(AnthropicToolStreamAccumulator::replayable({thinking, call1, textA, marker, textB, call2}),
              (std::vector<LLMContentBlock>{textA, textB, call2}));
    EXPECT_EQ(AnthropicToolStreamAccumulator::replayable({textA, marker, call1, marker, textB}),
              (std::vector<LLMContentBlock>{textA, textB}));
    EXPECT_EQ(AnthropicToolStreamAccumulator::replayable({thinking, textA, call1}),
              (std::vector<LLMContentBlock>{thinking, textA, call1}));
}

TEST(AnthropicUsageTally, LastValuesSeenAreTheTotals) {
    AnthropicUsageTally tally;
    tally.absorb(nullptr);
    EXPECT_EQ(tally, AnthropicUsageTally{});
    const JSONValue start = JSONValue::parse(R"({"input_tokens":10,"cache_read_input_tokens":5,"output_tokens":1})");
    const JSONValue delta = JSONValue::parse(R"({"output_tokens":42})");
    const JSONValue later = JSONValue::parse(R"({"cache_creation_input_tokens":7.9,"input_tokens":"x"})");
    tally.absorb(&start);
    tally.absorb(&delta);
    EXPECT_EQ(tally, (AnthropicUsageTally{15, 42, true}));
    tally.absorb(&later);
    EXPECT_EQ(tally, (AnthropicUsageTally{7, 42, true}));
}

}  // namespace
}  // namespace daxel
