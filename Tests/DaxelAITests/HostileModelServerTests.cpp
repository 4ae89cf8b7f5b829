// Model servers that do not play fair, on a real loopback connection: replies far beyond any
// honest size, floods and trickles. A reply past its limit fails with a clear error and nothing
// of it is kept; a consumer that stops is let go whatever the server goes on sending. Every
// server here is bounded in what it writes and in how long it writes.
#include "DaxelAI/Providers/Anthropic/AnthropicProvider.hpp"
#include "DaxelAI/Providers/OpenAICompatible/OpenAICompatibleProvider.hpp"
#include "DaxelAI/Providers/ReplyReading.hpp"
#include "DaxelAI/Transparency/TransmissionGatedProvider.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelAITests/ProviderTestSupport.hpp"
#include "DaxelAITests/Transparency/GateTestSupport.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace daxel {
namespace {

using namespace std::chrono_literals;
using testsupport::LiveReply;
using testsupport::LoopbackHTTPServer;
using testsupport::ScriptedReply;
using testsupport::sse;

const DaxelError anthropicTooLong = ReplyReading::tooLong("Anthropic");
const DaxelError localTooLong = ReplyReading::tooLong("Local");

std::string messageStart() {
    return sse("message_start", R"({"type":"message_start","message":{"model":"claude-haiku-5-5","usage":{"input_tokens":3,"output_tokens":1}}})");
}
std::string textStart(int index = 0) {
    return sse("content_block_start", R"({"type":"content_block_start","index":)" + std::to_string(index) +
                                          R"(,"content_block":{"type":"text","text":""}})");
}
std::string textDelta(const std::string& text, int index = 0) {
    return sse("content_block_delta", R"({"type":"content_block_delta","index":)" + std::to_string(index) +
                                          R"(,"delta":{"type":"text_delta","text":")" + text + R"("}})");
}
std::string openAIDelta(const std::string& text) {
    return "data: {\"choices\":[{\"delta\":{\"content\":\"" + text + "\"}}]}\n\n";
}

class HostileServerTest : public ::testing::Test {
protected:
    AnthropicProvider anthropic() {
        ProviderConfiguration c = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("prov-1"));
        c.baseURL = server.url("/");
        return AnthropicProvider(std::move(c), "sk-ant-test", transport, testsupport::instantRetries(3), 10, true,
                                 [](AnthropicAuthStyle) {}, [](const AnthropicWorkspace&) {});
    }
    OpenAICompatibleProvider local() {
        return OpenAICompatibleProvider(testsupport::openAICompatibleConfiguration("local", "Local", server.url("/v1")), std::nullopt,
                                        transport, testsupport::instantRetries(3), 10);
    }
    static LLMRequest request() { return testsupport::helloRequest(); }
    static LLMToolRequest toolRequest() { return testsupport::findTheBoatRequest(); }
    static ScriptedReply events(std::vector<std::string> chunks) {
        return ScriptedReply::chunkedBody(200, std::move(chunks), {{"Content-Type", "text/event-stream"}});
    }

    LoopbackHTTPServer server;
    std::shared_ptr<HTTPTransport> transport = std::make_shared<CurlHTTPTransport>();
};

/// Text in pieces of `piece` bytes until there are `total` bytes.
std::vector<std::string> pieces(size_t total, size_t piece, const std::function<std::string(const std::string&)>& frame) {
    std::vector<std::string> out;
    for (size_t sent = 0; sent < total; sent += piece) out.push_back(frame(std::string(piece, 'a')));
    return out;
}

TEST_F(HostileServerTest, AReplyBeyondItsLimitFailsOnEveryRoadAndIsTriedOnce) {
    const size_t beyond = ReplyReading::maxReplyTextBytes + (64u << 10);
    struct Case {
        const char* name;
        ScriptedReply reply;
        bool tools;
        bool openAI;
    };
    auto inPieces = [&](std::function<std::string(const std::string&)> frame, std::vector<std::string> head) {
        auto body = pieces(beyond, 64u << 10, frame);
        body.insert(body.begin(), head.begin(), head.end());
        return body;
    };
    std::vector<Case> cases;
    cases.push_back({"Anthropic text in many deltas", events(inPieces([](auto& t) { return textDelta(t); }, {messageStart(), textStart()})),
                     false, false});
    cases.push_back({"Anthropic tool stream text", events(inPieces([](auto& t) { return textDelta(t); }, {messageStart(), textStart()})),
                     true, false});
    cases.push_back({"Anthropic one delta beyond the limit", events({messageStart(), textStart(), textDelta(std::string(beyond, 'b'))}),
                     false, false});
    cases.push_back({"Anthropic one line beyond the transport's line limit",
                     events({messageStart(), textStart(), textDelta(std::string(CurlHTTPTransport::maxLineBytes + 1024, 'c'))}),
                     true, false});
    cases.push_back({"a tool call's arguments beyond theirs",
                     events(inPieces(
                         [](auto& t) {
                             return sse("content_block_delta",
                                        R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":")" + t + R"("}})");
                         },
                         {messageStart(),
                          sse("content_block_start",
                              R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"t1","name":"search_memory","input":{}}})")})),
                     true, false});
    cases.push_back({"OpenAI-compatible text in many deltas",
                     events(inPieces([](auto& t) { return openAIDelta(t); }, {})), false, true});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.reply);
        const size_t before = server.requestCount();
        std::optional<DaxelError> error;
        size_t delivered = 0;
        if (c.openAI) {
            auto drained = testsupport::drain(local().stream(request()));
            error = drained.error;
            for (const auto& e : drained.events) EXPECT_FALSE(std::holds_alternative<LLMStreamEvent::Completed>(e.value));
        } else if (c.tools) {
            auto drained = testsupport::drain(anthropic().streamWithTools(toolRequest()));
            error = drained.error;
            for (const auto& e : drained.events) {
                EXPECT_FALSE(std::holds_alternative<LLMToolStreamEvent::Completed>(e.value));
                if (auto* d = std::get_if<LLMToolStreamEvent::TextDelta>(&e.value)) delivered += d->text.size();
            }
        } else {
            auto drained = testsupport::drain(anthropic().stream(request()));
            error = drained.error;
            for (const auto& e : drained.events) {
                EXPECT_FALSE(std::holds_alternative<LLMStreamEvent::Completed>(e.value));
                if (auto* d = std::get_if<LLMStreamEvent::TextDelta>(&e.value)) delivered += d->text.size();
            }
        }
        EXPECT_EQ(error, c.openAI ? localTooLong : anthropicTooLong);
        EXPECT_LE(delivered, ReplyReading::maxReplyTextBytes);
        EXPECT_EQ(server.requestCount(), before + 1) << "a flood is not asked for again";
    }
}

TEST_F(HostileServerTest, AWholeAnswerBeyondItsLimitFails) {
    const std::string longText(ReplyReading::maxReplyTextBytes + 1, 'x');
    const std::string anthropicReply = R"({"type":"message","model":"claude-haiku-5-5","content":[{"type":"text","text":")" +
                                       longText + R"("}],"stop_reason":"end_turn"})";
    struct Case {
        const char* name;
        std::string body;
        bool openAI;
    } cases[] = {
        {"a body beyond the transport's limit",
         "{\"choices\":[{\"message\":{\"content\":\"" + std::string(CurlHTTPTransport::maxBodyBytes, 'x') + "\"}}]}", true},
        {"an OpenAI-compatible text beyond the reply's limit", "{\"choices\":[{\"message\":{\"content\":\"" + longText + "\"}}]}", true},
        {"an Anthropic text beyond it", anthropicReply, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = server.requestCount();
        server.enqueue(ScriptedReply::json(200, c.body));
        if (c.openAI)
            EXPECT_EQ(testsupport::daxelErrorOf([&] { local().complete(request(), {}); }), localTooLong);
        else
            EXPECT_EQ(testsupport::daxelErrorOf([&] { anthropic().complete(request(), {}); }), anthropicTooLong);
        EXPECT_EQ(server.requestCount(), before + 1);
    }
}

/// The consumer stops while the server floods or trickles: the stream ends with the stop and the
/// connection is given up at once, through the outbound gate as the chat uses it.
TEST_F(HostileServerTest, AStopEndsTheStreamWhateverTheServerSends) {
    enum class Kind { flood, trickle, silentAfterHead };
    for (const Kind kind : {Kind::flood, Kind::trickle, Kind::silentAfterHead}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto live = server.enqueueLive();
        auto gated = std::make_shared<TransmissionGatedProvider>(
            std::make_shared<AnthropicProvider>(anthropic()), std::make_shared<gatetest::ScriptedGate>(true),
            std::make_shared<gatetest::StoreLedger>(), std::make_shared<FixedWallClock>(Date(780000000)),
            [] {
                PrivacySettings p;
                p.cloudProcessingEnabled = true;
                return p;
            });
        std::stop_source stop;
        std::atomic<bool> done{false};
        std::thread writer([&] {
            // A bound for a liveness check only: under a sanitizer on a busy machine the gate and
            // the provider take more than the helper's default 5 s to send, and a throw here ends
            // the whole program.
            live->waitForRequest(60s);
            live->writeHead(200, {{"Content-Type", "text/event-stream"}});
            live->write(messageStart() + textStart() + textDelta("first"));
            // Bounded: at most 20,000 writes or 20 s, and over once the client has gone.
            const auto until = std::chrono::steady_clock::now() + 20s;
            for (int n = 0; n < 20000 && !done && std::chrono::steady_clock::now() < until; ++n) {
                if (kind == Kind::silentAfterHead) {
                    std::this_thread::sleep_for(10ms);
                    continue;
                }
                if (kind == Kind::trickle) std::this_thread::sleep_for(50ms);
                const std::string piece = kind == Kind::flood ? textDelta(std::string(4096, 'f')) : std::string("d");
                if (!live->write(piece)) break;
            }
        });
        std::chrono::steady_clock::duration tookToStop{};
        {
            auto stream = gated->stream(request());
            EXPECT_EQ(stream.next(stop.get_token()), LLMStreamEvent::textDelta("first"));
            stop.request_stop();
            // A stopped read ends the stream and tears down the gate's and the provider's tasks
            // and the transfer before it returns.
            const auto asked = std::chrono::steady_clock::now();
            EXPECT_EQ(stream.next(stop.get_token()), std::nullopt);
            tookToStop = std::chrono::steady_clock::now() - asked;
        }
        RecordProperty("stop_ms_" + std::to_string(static_cast<int>(kind)),
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(tookToStop).count()));
        EXPECT_LT(tookToStop, 5s) << "a liveness bound, not a measurement";
        EXPECT_TRUE(live->waitForClientToLeave(5000ms));
        done = true;
        writer.join();
        live->hangUp();
    }
}

}  // namespace
}  // namespace daxel
