#include "DaxelAI/Providers/Anthropic/AnthropicRequestBody.hpp"
#include "DaxelAI/Providers/Anthropic/AnthropicResponse.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace daxel {
namespace {

LLMRequest plainRequest() {
    LLMRequest request;
    request.modelID = "claude-haiku-5-5";
    request.maxTokens = 300;
    request.messages = {LLMMessage::user("Where/when?"), LLMMessage::assistant("")};
    return request;
}

/// A schema whose keys are not in ascending order, with "required" giving another order.
JSONValue outOfOrderSchema() {
    return JSONValue::object({{"type", "object"},
                              {"required", JSONValue::array({"zeta", "alpha"})},
                              {"properties", JSONValue::object({{"alpha", JSONValue::object({{"type", "string"}})},
                                                                {"zeta", JSONValue::object({{"type", "integer"}})}})}});
}

LLMToolRequest toolRequest() {
    LLMToolRequest request;
    request.modelID = "claude-sonnet-5-5";
    request.maxTokens = 1000;
    request.system = "You help.";
    request.effort = LLMEffort::high;
    request.messages = {
        LLMBlockMessage{LLMRole::user, {LLMContentBlock::text("")}},
        LLMBlockMessage::user("Find it"),
        LLMBlockMessage{LLMRole::assistant,
                        {LLMContentBlock::opaque(JSONValue::object({{"type", "thinking"}, {"thinking", "hm"}, {"signature", "sig"}})),
                         LLMContentBlock::toolUse("toolu_1", "search", JSONValue::object({{"q", "x"}}))}},
        LLMBlockMessage{LLMRole::user,
                        {LLMContentBlock::toolResult("toolu_1", "found", false), LLMContentBlock::toolResult("toolu_2", "boom", true)}},
    };
    request.tools = {LLMToolDefinition{"search", "Searches.", outOfOrderSchema(), true},
                     LLMToolDefinition{"open", "Opens.", JSONValue::object({{"type", "object"}}), false}};
    return request;
}

TEST(AnthropicRequestBody, PlainRequestEncodesSortedWithOnlyTheKeysItNeeds) {
    LLMRequest request = plainRequest();
    request.temperature = 0.3;  // never sent
    request.maxTokens = 0;
    const std::string bytes = AnthropicBodyEncoding::encode(AnthropicRequestBody(request, std::nullopt, false));
    EXPECT_EQ(bytes,
              R"({"max_tokens":1,"messages":[{"content":"Where/when?","role":"user"},{"content":"","role":"assistant"}],)"
              R"("model":"claude-haiku-5-5"})");
}

TEST(AnthropicRequestBody, SystemTextIsMarkedForCachingFrom2048Characters) {
    struct Case {
        std::optional<std::string> system;
        std::string expected;
    };
    const std::string short2047(2047, 'a');
    const std::string long2048 = std::string(2046, 'a') + "e\u0301e\u0301";  // 2048 characters, more bytes
    const Case cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {short2047, R"([{"text":")" + short2047 + R"(","type":"text"}])"},
        {long2048, R"([{"cache_control":{"type":"ephemeral"},"text":")" + long2048 + R"(","type":"text"}])"},
    };
    for (const auto& c : cases) {
        LLMRequest request = plainRequest();
        request.system = c.system;
        const JSONValue json = encodeToJSON(AnthropicRequestBody(request, std::nullopt, false));
        const JSONValue* system = json.find("system");
        if (c.expected.empty()) {
            EXPECT_EQ(system, nullptr);
        } else {
            ASSERT_NE(system, nullptr);
            EXPECT_EQ(system->compact(), c.expected);
        }
    }
}

TEST(AnthropicRequestBody, StopSequencesEffortSchemaAndStream) {
    LLMRequest request = plainRequest();
    request.stopSequences = {"END"};
    request.effort = LLMEffort::xhigh;
    const StructuredOutputSchema schema{"answer", "not sent", outOfOrderSchema()};
    const std::string bytes = AnthropicBodyEncoding::encode(AnthropicRequestBody(request, schema, true));
    EXPECT_EQ(bytes,
              R"({"max_tokens":300,"messages":[{"content":"Where/when?","role":"user"},{"content":"","role":"assistant"}],)"
              R"("model":"claude-haiku-5-5","output_config":{"effort":"xhigh","format":{"schema":)"
              R"({"properties":{"zeta":{"type":"integer"},"alpha":{"type":"string"}},"required":["zeta","alpha"],"type":"object"},)"
              R"("type":"json_schema"}},"stop_sequences":["END"],"stream":true})");

    const JSONValue plain = encodeToJSON(AnthropicRequestBody(plainRequest(), std::nullopt, false));
    EXPECT_EQ(plain.find("stream"), nullptr);
    EXPECT_EQ(plain.find("stop_sequences"), nullptr);
    EXPECT_EQ(plain.find("output_config"), nullptr);
}

TEST(AnthropicRequestBody, EffortWords) {
    const std::pair<LLMEffort, std::string_view> words[] = {
        {LLMEffort::low, "low"}, {LLMEffort::medium, "medium"}, {LLMEffort::high, "high"},
        {LLMEffort::xhigh, "xhigh"}, {LLMEffort::max, "max"}};
    for (const auto& [effort, word] : words) EXPECT_EQ(anthropicEffortWord(effort), word);
}

TEST(AnthropicRequestBody, ToolBodyWithEveryFlag) {
    AnthropicRequestBody body(toolRequest(), true, true, true);
    EXPECT_EQ(body.betas(), std::vector<std::string>{"thinking-binding-controls-2026-08-01"});

    const std::string bytes = AnthropicBodyEncoding::encode(body);
    EXPECT_EQ(bytes,
              R"({"cache_control":{"type":"ephemeral"},"max_tokens":1000,"messages":[)"
              R"({"content":[{"text":"Find it","type":"text"}],"role":"user"},)"
              R"({"content":[{"signature":"sig","thinking":"hm","type":"thinking"},)"
              R"({"id":"toolu_1","input":{"q":"x"},"name":"search","type":"tool_use"}],"role":"assistant"},)"
              R"({"content":[{"content":"found","tool_use_id":"toolu_1","type":"tool_result"},)"
              R"({"content":"boom","is_error":true,"tool_use_id":"toolu_2","type":"tool_result"}],"role":"user"}],)"
              R"("model":"claude-sonnet-5-5","output_config":{"effort":"high"},"stream":true,)"
              R"("system":[{"text":"You help.","type":"text"}],)"
              R"("thinking":{"block_binding":{"prefix_mismatch_behavior":"drop_block"},"type":"adaptive"},)"
              R"("tools":[{"description":"Searches.","input_schema":)"
              R"({"properties":{"zeta":{"type":"integer"},"alpha":{"type":"string"}},"required":["zeta","alpha"],"type":"object"},)"
              R"("name":"search","strict":true},{"description":"Opens.","input_schema":{"type":"object"},"name":"open"}]})");

    body.fallbacks = "default";
    EXPECT_EQ(body.betas(),
              (std::vector<std::string>{"server-side-fallback-2026-07-01", "thinking-binding-controls-2026-08-01"}));
}

TEST(AnthropicRequestBody, ToolBodyWithoutFlagsOrTools) {
    LLMToolRequest request = toolRequest();
    request.tools.clear();
    request.effort.reset();
    const AnthropicRequestBody body(request, false, false, false);
    const JSONValue json = encodeToJSON(body);
    for (const char* key : {"tools", "thinking", "cache_control", "stream", "output_config", "fallbacks", "stop_sequences"})
        EXPECT_EQ(json.find(key), nullptr) << key;
    EXPECT_TRUE(body.betas().empty());
    EXPECT_EQ(body.messages.size(), 3u);  // the message of one empty text block is dropped
}

TEST(AnthropicBodyEncoding, PlaceholdersLeaveNoTraceAndNonFiniteNumbersFail) {
    AnthropicRequestBody body(plainRequest(), StructuredOutputSchema{"a", "b", outOfOrderSchema()}, false);
    const std::string first = AnthropicBodyEncoding::encode(body);
    EXPECT_EQ(first.find("daxel-structured-schema-"), std::string::npos);

    body.output_config->format->schema = JSONValue(std::nan(""));
    EXPECT_THROW(AnthropicBodyEncoding::encode(body), CodingError);
}

TEST(AnthropicResponse, ReadsTextModelStopReasonAndUsage) {
    const JSONValue reply = JSONValue::parse(R"({"id":"msg_1","type":"message","role":"assistant","model":"claude-x",
        "content":[{"type":"thinking","thinking":"t"},{"type":"text","text":"Hel"},{"type":"tool_use","id":"a"},
                   {"type":"text","text":7},{"type":"text","text":"lo"}],
        "stop_reason":"max_tokens","usage":{"input_tokens":10,"cache_read_input_tokens":5,"output_tokens":7}})");
    const AnthropicResponse response(reply, "asked");
    EXPECT_EQ(response.text, "Hello");
    EXPECT_EQ(response.modelID, "claude-x");
    EXPECT_EQ(response.stopReason, LLMStopReason::maxTokens);
    EXPECT_EQ(response.usage, (LLMUsage{15, 7}));

    const AnthropicResponse bare(JSONValue::parse(R"({"content":[],"stop_reason":"paused"})"), "asked");
    EXPECT_EQ(bare.text, "");
    EXPECT_EQ(bare.modelID, "asked");
    EXPECT_EQ(bare.stopReason, LLMStopReason::other);
    EXPECT_EQ(bare.usage, std::nullopt);
}

TEST(AnthropicResponse, WithoutContentArrayFails) {
    for (const char* reply : {R"({"model":"m"})", R"({"content":"text"})", "[]"}) {
        try {
            AnthropicResponse(JSONValue::parse(reply), "m");
            ADD_FAILURE() << reply;
        } catch (const DaxelError& e) {
            EXPECT_EQ(e, DaxelError::invalidModelOutput("Anthropic response had no content array.")) << reply;
        }
    }
}

TEST(AnthropicResponse, StopReasonWordsAndUsageRule) {
    const std::pair<const char*, LLMStopReason> words[] = {
        {"end_turn", LLMStopReason::endTurn},   {"max_tokens", LLMStopReason::maxTokens},
        {"stop_sequence", LLMStopReason::stopSequence}, {"tool_use", LLMStopReason::toolUse},
        {"refusal", LLMStopReason::refusal},    {"other", LLMStopReason::other},
        {"pause_turn", LLMStopReason::other},   {"End_turn", LLMStopReason::other}};
    for (const auto& [word, reason] : words) {
        const JSONValue value(word);
        EXPECT_EQ(anthropicStopReason(&value), reason) << word;
    }
    const JSONValue number(3);
    EXPECT_EQ(anthropicStopReason(&number), LLMStopReason::other);
    EXPECT_EQ(anthropicStopReason(nullptr), LLMStopReason::other);

    const JSONValue all = JSONValue::parse(
        R"({"input_tokens":1.9,"cache_read_input_tokens":2,"cache_creation_input_tokens":3,"output_tokens":"4"})");
    EXPECT_EQ(AnthropicResponse::readUsage(&all), (LLMUsage{6, 0}));
    const JSONValue notObject("x");
    EXPECT_EQ(AnthropicResponse::readUsage(&notObject), (LLMUsage{0, 0}));
    EXPECT_EQ(AnthropicResponse::readUsage(nullptr), std::nullopt);
}

}  // namespace
}  // namespace daxel
