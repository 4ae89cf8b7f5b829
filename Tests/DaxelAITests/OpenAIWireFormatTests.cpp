#include "DaxelAI/Providers/OpenAICompatible/OpenAIRequestBody.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

#include <gtest/gtest.h>

#include <string>

namespace daxel {
namespace {

LLMRequest request() {
    LLMRequest r;
    r.purpose = LLMPurpose::writing;
    r.modelID = "llama3.1:8b";
    r.maxTokens = 200;
    r.effort = LLMEffort::high;  // not sent
    r.messages = {LLMMessage::user("Draft/reply"), LLMMessage::assistant("Sure")};
    return r;
}

std::string encoded(const OpenAIRequestBody& body) { return encodeToJSON(body).compact(); }

TEST(OpenAIRequestBody, PlainBodyWithoutSystemText) {
    EXPECT_EQ(encoded(OpenAIRequestBody(request(), std::nullopt, false, std::nullopt)),
              R"({"max_tokens":200,"messages":[{"content":"Draft/reply","role":"user"},{"content":"Sure","role":"assistant"}],)"
              R"("model":"llama3.1:8b"})");
}

TEST(OpenAIRequestBody, SystemTextsJoinWithABlankLine) {
    struct Case {
        std::optional<std::string> system;
        std::optional<std::string> extra;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"", "", std::nullopt},
        {"", "Only JSON.", "Only JSON."},
        {"Be kind.", std::nullopt, "Be kind."},
        {"Be kind.", "Only JSON.", "Be kind.\n\nOnly JSON."},
    };
    for (const auto& c : cases) {
        LLMRequest r = request();
        r.system = c.system;
        const OpenAIRequestBody body(r, std::nullopt, false, c.extra);
        if (c.expected) {
            ASSERT_EQ(body.messages.size(), 3u);
            EXPECT_EQ(body.messages[0], (OpenAIRequestBody::Message{"system", *c.expected}));
        } else {
            EXPECT_EQ(body.messages.size(), 2u);
        }
    }
}

TEST(OpenAIRequestBody, OptionalMembers) {
    LLMRequest r = request();
    r.maxTokens = -5;
    r.temperature = 0.5;
    r.stopSequences = {"\n\n"};
    const StructuredOutputSchema schema{"person", "", JSONValue::object({{"type", "object"}})};
    EXPECT_EQ(encoded(OpenAIRequestBody(r, OpenAIRequestBody::ResponseFormat::jsonSchema(schema), true, std::nullopt)),
              R"({"max_tokens":1,"messages":[{"content":"Draft/reply","role":"user"},{"content":"Sure","role":"assistant"}],)"
              R"("model":"llama3.1:8b","response_format":{"json_schema":{"description":"","name":"person",)"
              R"("schema":{"type":"object"},"strict":true},"type":"json_schema"},"stop":["\n\n"],"stream":true,"temperature":0.5})");
    EXPECT_EQ(encoded(OpenAIRequestBody(request(), OpenAIRequestBody::ResponseFormat::jsonObject(), false, std::nullopt)),
              R"({"max_tokens":200,"messages":[{"content":"Draft/reply","role":"user"},{"content":"Sure","role":"assistant"}],)"
              R"("model":"llama3.1:8b","response_format":{"type":"json_object"}})");
}

TEST(OpenAIResponse, ReadsTheFirstChoice) {
    struct Case {
        const char* reply;
        std::string text;
        LLMStopReason stop;
    };
    const Case cases[] = {
        {R"({"choices":[{"message":{"content":"Hi","refusal":"I can't"},"finish_reason":"stop"}]})", "I can't", LLMStopReason::refusal},
        {R"({"choices":[{"message":{"content":"Hi","refusal":""},"finish_reason":"stop"}]})", "Hi", LLMStopReason::endTurn},
        {R"({"choices":[{"message":null,"finish_reason":"length"}]})", "", LLMStopReason::maxTokens},
        {R"({"choices":[{"message":{"content":null}}]})", "", LLMStopReason::other},
        {R"({"choices":[{"message":{"content":["x"]},"finish_reason":7},{"message":{"content":"second"}}]})", "", LLMStopReason::other},
    };
    for (const auto& c : cases) {
        const OpenAIResponse response(JSONValue::parse(c.reply), "asked");
        EXPECT_EQ(response.text, c.text) << c.reply;
        EXPECT_EQ(response.stopReason, c.stop) << c.reply;
        EXPECT_EQ(response.modelID, "asked");
        EXPECT_EQ(response.usage, std::nullopt);
    }
    const OpenAIResponse named(
        JSONValue::parse(R"({"model":"gpt-x","choices":[{"message":{"content":"a"}}],"usage":{"prompt_tokens":12,"total_tokens":12}})"),
        "asked");
    EXPECT_EQ(named.modelID, "gpt-x");
    EXPECT_EQ(named.usage, (LLMUsage{12, 0}));
}

TEST(OpenAIResponse, WithoutChoicesFails) {
    for (const char* reply : {R"({"choices":[]})", R"({"choices":{}})", R"({"model":"m"})"}) {
        try {
            OpenAIResponse(JSONValue::parse(reply), "m");
            ADD_FAILURE() << reply;
        } catch (const DaxelError& e) {
            EXPECT_EQ(e, DaxelError::invalidModelOutput("The provider's response had no choices.")) << reply;
        }
    }
}

TEST(OpenAIResponse, FinishReasonsAndUsage) {
    const std::pair<JSONValue, LLMStopReason> reasons[] = {
        {JSONValue("stop"), LLMStopReason::endTurn},         {JSONValue("length"), LLMStopReason::maxTokens},
        {JSONValue("content_filter"), LLMStopReason::refusal}, {JSONValue("tool_calls"), LLMStopReason::toolUse},
        {JSONValue("function_call"), LLMStopReason::toolUse},  {JSONValue("eos"), LLMStopReason::other},
        {JSONValue(nullptr), LLMStopReason::other}};
    for (const auto& [reason, expected] : reasons) EXPECT_EQ(OpenAIResponse::readStopReason(&reason), expected) << reason.compact();
    EXPECT_EQ(OpenAIResponse::readStopReason(nullptr), LLMStopReason::other);

    const JSONValue full = JSONValue::parse(R"({"prompt_tokens":12.7,"completion_tokens":30,"total_tokens":42})");
    const JSONValue noPrompt = JSONValue::parse(R"({"completion_tokens":30})");
    EXPECT_EQ(OpenAIResponse::readUsage(&full), (LLMUsage{12, 30}));
    EXPECT_EQ(OpenAIResponse::readUsage(&noPrompt), std::nullopt);
    EXPECT_EQ(OpenAIResponse::readUsage(nullptr), std::nullopt);
}

}  // namespace
}  // namespace daxel
