#include "DaxelAI/Providers/OpenAICompatible/OpenAICompatibleProvider.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "ProviderTestSupport.hpp"
#include "SmokeServer.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace daxel {
namespace {

using testsupport::daxelErrorOf;
using testsupport::drain;
using testsupport::LoopbackHTTPServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

std::string reply(const std::string& content, const std::string& finish = "stop") {
    return R"({"id":"c1","object":"chat.completion","model":"llama3.1:8b-q4","choices":[{"index":0,"message":{"role":"assistant","content":)" +
           JSONValue(content).compact() + R"(},"finish_reason":")" + finish +
           R"("}],"usage":{"prompt_tokens":20,"completion_tokens":4,"total_tokens":24}})";
}

ScriptedReply eventStream(std::vector<std::string> chunks) {
    return ScriptedReply::chunkedBody(200, std::move(chunks), {{"Content-Type", "text/event-stream"}});
}

class OpenAICompatibleProviderTest : public ::testing::Test {
protected:
    ProviderConfiguration configuration(std::string path = "/v1") const {
        ProviderConfiguration c;
        c.id = TypedID<ProviderConfiguration>("ollama");
        c.kind = ProviderKind::anthropic;  // the provider speaks its own protocol whatever this says
        c.displayName = "Ollama";
        c.baseURL = server.url(path);
        c.models = TaskModels{"llama3.1:8b", "llama3.1:8b", "llama3.1:8b", "llama3.1:8b"};
        c.keychainAccount = "ollama-key";
        return c;
    }

    OpenAICompatibleProvider provider(std::optional<std::string> key = std::nullopt, int attempts = 1) const {
        return OpenAICompatibleProvider(configuration(), key, transport, testsupport::instantRetries(attempts, waits), 10);
    }

    static LLMRequest request() {
        LLMRequest r;
        r.modelID = "llama3.1:8b";
        r.system = "Be brief.";
        r.maxTokens = 100;
        r.messages = {LLMMessage::user("Hi")};
        return r;
    }

    static JSONValue bodyOf(const RecordedRequest& r) { return JSONValue::parse(r.body); }

    LoopbackHTTPServer server;
    std::shared_ptr<HTTPTransport> transport = std::make_shared<CurlHTTPTransport>();
    std::shared_ptr<testsupport::RecordedWaits> waits = std::make_shared<testsupport::RecordedWaits>();
};

TEST_F(OpenAICompatibleProviderTest, DescriptorIsAlwaysOpenAICompatible) {
    const auto p = provider();
    EXPECT_EQ(p.descriptor(), (ProviderDescriptor{TypedID<ProviderConfiguration>("ollama"), ProviderKind::openAICompatible,
                                                  "Ollama", server.url("/v1"), true}));
    EXPECT_EQ(provider(std::string(" \n")).apiKey(), std::nullopt);
}

TEST_F(OpenAICompatibleProviderTest, CompletionSendsTheExactRequest) {
    server.enqueue(ScriptedReply::json(200, reply("Hello")));
    const LLMResponse response = provider(std::string("  sk-local-1 \n")).complete(request());
    EXPECT_EQ(response, (LLMResponse{"Hello", "llama3.1:8b-q4", LLMStopReason::endTurn, LLMUsage{20, 4}}));

    const auto sent = server.waitForRequest(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1/chat/completions");
    EXPECT_EQ(sent.header("authorization"), "Bearer sk-local-1");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("accept"), "application/json");
    EXPECT_EQ(sent.body,
              R"({"max_tokens":100,"messages":[{"content":"Be brief.","role":"system"},{"content":"Hi","role":"user"}],)"
              R"("model":"llama3.1:8b"})");
}

TEST_F(OpenAICompatibleProviderTest, NoKeyNoAuthorizationHeaderAndARefusalIsText) {
    server.enqueue(ScriptedReply::json(200, R"({"choices":[{"message":{"content":"x","refusal":"Not that."},"finish_reason":"stop"}]})"));
    const LLMResponse response = provider().complete(request());
    EXPECT_EQ(response, (LLMResponse{"Not that.", "llama3.1:8b", LLMStopReason::refusal, std::nullopt}));
    EXPECT_EQ(server.waitForRequest(0).header("authorization"), std::nullopt);
}

TEST_F(OpenAICompatibleProviderTest, HTTPFailures) {
    struct Case {
        ScriptedReply reply;
        DaxelError expected;
    };
    const Case cases[] = {
        {ScriptedReply::json(404, R"({"error":{"type":"not_found","message":"model 'x' not found"}})"),
         DaxelError::providerRejected("Ollama", 404, "not_found: model 'x' not found")},
        {ScriptedReply::text(503, ""), DaxelError::providerUnavailable("Ollama", "HTTP 503: HTTP 503")},
        {ScriptedReply::json(429, R"({"error":{"message":"slow down"}})", {{"retry-after-ms", "1500"}}),
         DaxelError::rateLimited("Ollama", 1.5)},
        {ScriptedReply::text(200, "not json"), DaxelError::invalidModelOutput("Ollama returned a response that is not JSON.")},
        {ScriptedReply::json(200, R"({"choices":[]})"), DaxelError::invalidModelOutput("The provider's response had no choices.")},
    };
    for (const auto& c : cases) {
        server.enqueue(c.reply);
        EXPECT_EQ(daxelErrorOf([&] { provider().complete(request()); }), c.expected);
    }
    EXPECT_EQ(server.requestCount(), 5u);
}

TEST_F(OpenAICompatibleProviderTest, TemporaryFailuresAreRetried) {
    server.enqueue(ScriptedReply::text(502, "bad gateway"));
    server.enqueue(ScriptedReply::json(200, reply("ok")));
    EXPECT_EQ(provider(std::nullopt, 3).complete(request()).text, "ok");
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(waits->all(), std::vector<double>{1});
}

TEST_F(OpenAICompatibleProviderTest, StructuredCompletionWithTheSchema) {
    server.enqueue(ScriptedReply::json(200, reply(R"({"name": "Ada"})")));
    const StructuredOutputSchema schema{
        "person", "A person.",
        JSONValue::object({{"type", "object"}, {"required", JSONValue::array({"name", "age"})},
                           {"properties", JSONValue::object({{"age", JSONValue::object({{"type", "integer"}})},
                                                             {"name", JSONValue::object({{"type", "string"}})}})}})};
    const auto structured = provider().completeStructured(request(), schema);
    EXPECT_EQ(structured.value, JSONValue::object({{"name", "Ada"}}));
    EXPECT_EQ(structured.modelID, "llama3.1:8b-q4");
    EXPECT_EQ(structured.usage, (LLMUsage{20, 4}));
    EXPECT_EQ(server.waitForRequest(0).body,
              R"({"max_tokens":100,"messages":[{"content":"Be brief.","role":"system"},{"content":"Hi","role":"user"}],)"
              R"("model":"llama3.1:8b","response_format":{"json_schema":{"description":"A person.","name":"person",)"
              R"("schema":{"properties":{"name":{"type":"string"},"age":{"type":"integer"}},"required":["name","age"],"type":"object"},)"
              R"("strict":true},"type":"json_schema"}})");
}

TEST_F(OpenAICompatibleProviderTest, ARefusedSchemaIsAskedForOnceMoreAsAJSONObject) {
    const StructuredOutputSchema schema{"person", "", JSONValue::object({{"type", "object"}, {"title", "a/b"}})};
    for (int status : {400, 422}) {
        SCOPED_TRACE(status);
        LoopbackHTTPServer local;
        ProviderConfiguration c = configuration();
        c.baseURL = local.url("/v1");
        OpenAICompatibleProvider p(c, std::nullopt, transport, testsupport::instantRetries(3, waits), 10);
        local.enqueue(ScriptedReply::json(status, R"({"error":{"message":"response_format json_schema is not supported"}})"));
        local.enqueue(ScriptedReply::json(200, reply("```json\n{\"name\": \"Ada\"}\n```")));

        EXPECT_EQ(p.completeStructured(request(), schema).value, JSONValue::object({{"name", "Ada"}}));
        ASSERT_EQ(local.requestCount(), 2u);
        EXPECT_EQ(local.waitForRequest(1).body,
                  R"({"max_tokens":100,"messages":[{"content":"Be brief.\n\nReply with only a JSON object (no prose, no Markdown) )"
                  R"(that matches this JSON Schema:\n{\"title\":\"a/b\",\"type\":\"object\"}","role":"system"},)"
                  R"({"content":"Hi","role":"user"}],"model":"llama3.1:8b","response_format":{"type":"json_object"}})");
    }

    server.enqueue(ScriptedReply::json(401, R"({"error":{"message":"bad key"}})"));
    EXPECT_EQ(daxelErrorOf([&] { provider().completeStructured(request(), schema); }),
              DaxelError::providerRejected("Ollama", 401, "bad key"));
    EXPECT_EQ(server.requestCount(), 1u) << "only a refused schema is asked for again";

    server.enqueue(ScriptedReply::json(400, R"({"error":{"message":"no"}})"));
    server.enqueue(ScriptedReply::json(400, R"({"error":{"message":"still no"}})"));
    EXPECT_EQ(daxelErrorOf([&] { provider().completeStructured(request(), schema); }),
              DaxelError::providerRejected("Ollama", 400, "still no"));
    EXPECT_EQ(server.requestCount(), 3u) << "no third attempt";
}

TEST_F(OpenAICompatibleProviderTest, StructuredRepliesAreJudgedByTheirFinishReasonFirst) {
    const StructuredOutputSchema schema{"s", "", JSONValue::object({{"type", "object"}})};
    server.enqueue(ScriptedReply::json(200, reply(R"({"complete": true})", "length")));
    EXPECT_EQ(daxelErrorOf([&] { provider().completeStructured(request(), schema); }),
              DaxelError::invalidModelOutput("The reply was cut off at the token limit before the JSON was complete."));
    server.enqueue(ScriptedReply::json(200, reply("{}", "content_filter")));
    EXPECT_EQ(daxelErrorOf([&] { provider().completeStructured(request(), schema); }),
              DaxelError::invalidModelOutput("The model declined this request."));
}

TEST_F(OpenAICompatibleProviderTest, AKeyIsNeverSentInTheClearToAnotherHost) {
    ProviderConfiguration c = configuration();
    c.baseURL = "http://models.example.com/v1";
    OpenAICompatibleProvider p(c, std::string("sk-cloud"), transport, testsupport::instantRetries(3, waits), 10);
    const auto error = daxelErrorOf([&] { p.complete(request()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(),
              "A key, password or token is never sent to models.example.com without encryption: use an https address.");
    EXPECT_EQ(drain(p.stream(request())).error, error);
    EXPECT_TRUE(waits->all().empty());
}

// MARK: - Streams

TEST_F(OpenAICompatibleProviderTest, StreamsTextAndCompletes) {
    server.enqueue(eventStream({
        "data: {\"model\":\"llama3.1:8b-q4\",\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}\n\n",
        ": keep-alive\n\nevent: note\ndata: not json\n\n",
        "data:{\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\r\n\r\n",
        "data: {\"choices\":[{\"delta\":{\"content\":\" there\"},\"finish_reason\":null}]}\n\n",
        "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n",
        "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":7,\"completion_tokens\":2}}\n\n",
        "data: [DONE]\n\n",
        "data: {\"choices\":[{\"delta\":{\"content\":\"never read\"}}]}\n\n",
    }));
    const auto drained = drain(provider().stream(request()));
    ASSERT_FALSE(drained.error) << drained.error->what();
    EXPECT_EQ(drained.events, (std::vector<LLMStreamEvent>{
                                  LLMStreamEvent::textDelta("Hi"), LLMStreamEvent::textDelta(" there"),
                                  LLMStreamEvent::completed({"Hi there", "llama3.1:8b-q4", LLMStopReason::endTurn, LLMUsage{7, 2}})}));
    const auto sent = server.waitForRequest(0);
    EXPECT_EQ(sent.header("accept"), "text/event-stream");
    EXPECT_EQ(bodyOf(sent).find("stream")->compact(), "true");
}

TEST_F(OpenAICompatibleProviderTest, HowAStreamEnds) {
    const std::string hi = "data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\n";
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::optional<LLMResponse> completed;
        std::optional<DaxelError> error;
    };
    const Case cases[] = {
        {"finish reason without [DONE]", {hi, "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"length\"}]}\n\n"},
         LLMResponse{"Hi", "llama3.1:8b", LLMStopReason::maxTokens, std::nullopt}, std::nullopt},
        {"[DONE] without finish reason", {hi, "data: [DONE]\n\n"},
         LLMResponse{"Hi", "llama3.1:8b", LLMStopReason::other, std::nullopt}, std::nullopt},
        {"cut before the end", {hi}, std::nullopt, DaxelError::providerUnavailable("Ollama", "the response stream ended early")},
        {"error object", {hi, "data: {\"error\":{\"message\":\"model crashed\"}}\n\n"}, std::nullopt,
         DaxelError::providerUnavailable("Ollama", "model crashed")},
        {"error text", {hi, "data: {\"error\":\"boom\"}\n\n"}, std::nullopt,
         DaxelError::providerUnavailable("Ollama", "stream error")},
        {"error null", {hi, "data: {\"error\":null}\n\n"}, std::nullopt, DaxelError::providerUnavailable("Ollama", "stream error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(eventStream(c.chunks));
        const auto drained = drain(provider(std::nullopt, 3).stream(request()));
        std::vector<LLMStreamEvent> expected{LLMStreamEvent::textDelta("Hi")};
        if (c.completed) expected.push_back(LLMStreamEvent::completed(*c.completed));
        EXPECT_EQ(drained.events, expected);
        EXPECT_EQ(drained.error, c.error);
    }
    EXPECT_TRUE(waits->all().empty()) << "reading is never retried";
}

TEST_F(OpenAICompatibleProviderTest, OpeningAStreamIsRetriedAndFailuresReadTheBody) {
    server.enqueue(ScriptedReply::text(500, "oops"));
    server.enqueue(eventStream({"data: {\"choices\":[{\"delta\":{\"content\":\"ok\"},\"finish_reason\":\"stop\"}]}\n\n"}));
    EXPECT_FALSE(drain(provider(std::nullopt, 2).stream(request())).error);
    EXPECT_EQ(server.requestCount(), 2u);

    server.enqueue(ScriptedReply::chunkedBody(401, {"{\"error\":{\"message\":", "\"bad key\"}}"}));
    EXPECT_EQ(drain(provider(std::nullopt, 2).stream(request())).error, DaxelError::providerRejected("Ollama", 401, "bad key"));
}

TEST_F(OpenAICompatibleProviderTest, LeavingTheStreamGivesUpTheConnection) {
    auto live = server.enqueueLive();
    auto stream = provider().stream(request());
    live->waitForRequest();
    live->writeHead(200, {{"Content-Type", "text/event-stream"}});
    live->write("data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\n");
    EXPECT_EQ(stream.next(), LLMStreamEvent::textDelta("Hi"));
    { auto gone = std::move(stream); }
    EXPECT_TRUE(live->waitForClientToLeave());
}

/// Against a real server of the user's (see SmokeServer.hpp).
TEST(OpenAICompatibleSmoke, RealServer) {
    const auto server = testing::smokeServer();
    if (!server) GTEST_SKIP() << "set DAXEL_OPENAI_SMOKE_URL and DAXEL_OPENAI_SMOKE_MODEL to run";
    OpenAICompatibleProvider& p = *server->provider;
    LLMRequest r;
    r.modelID = server->model;
    r.maxTokens = 32;
    r.messages = {LLMMessage::user("Reply with the single word: ok")};
    const LLMResponse whole = p.complete(r);
    EXPECT_FALSE(whole.modelID.empty());
    auto stream = p.stream(r);
    const auto drained = drain(stream);
    ASSERT_FALSE(drained.error) << drained.error->what();
    ASSERT_FALSE(drained.events.empty());
    EXPECT_TRUE(std::holds_alternative<LLMStreamEvent::Completed>(drained.events.back().value));
}

}  // namespace
}  // namespace daxel
