#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace daxel {
namespace {

using testsupport::LoopbackHTTPServer;
using testsupport::ScriptedReply;

class HTTPTransportTest : public ::testing::Test {
protected:
    HTTPRequest request(std::string path, std::string method = "GET", HTTPHeaders headers = {}, std::string body = {},
                        double timeout = 10) {
        return HTTPRequest{server.url(path), std::move(method), std::move(headers), std::move(body), timeout};
    }

    /// Opens a stream on a task of its own, so the test can write the reply meanwhile.
    Task<HTTPStreamResponse> opening(HTTPRequest r, std::stop_token token = {}) {
        return Task<HTTPStreamResponse>([this, r = std::move(r), token](std::stop_token) { return transport.stream(r, token); });
    }

    /// The code of the URLError that `body` throws.
    template <class Body>
    static std::optional<URLErrorCode> urlErrorOf(Body body) {
        try {
            body();
        } catch (const URLError& e) {
            return e.code();
        }
        return std::nullopt;
    }

    /// A stream whose head and first line ("data: 1") have arrived; the test writes the rest.
    struct OpenStream {
        std::shared_ptr<testsupport::LiveReply> live;
        HTTPStreamResponse response;
    };
    OpenStream openWithFirstLine(HTTPRequest r) {
        auto live = server.enqueueLive();
        auto open = opening(std::move(r));
        live->waitForRequest();
        live->writeHead(200);
        live->write("data: 1\n");
        OpenStream stream{live, open.value()};
        EXPECT_EQ(stream.response.lines.next(), "data: 1");
        return stream;
    }

    static std::vector<std::string> drain(HTTPStreamResponse& response) {
        std::vector<std::string> lines;
        while (auto line = response.lines.next()) lines.push_back(*line);
        return lines;
    }

    LoopbackHTTPServer server;
    CurlHTTPTransport transport;
};

TEST_F(HTTPTransportTest, ErrorStatusIsAnAnswerWithLowerCasedHeaders) {
    server.enqueue(ScriptedReply::text(503, "overloaded", {{"Retry-After", "7"}, {"X-Trace", "a"}, {"x-trace", "b"}}));

    const HTTPResponse response = transport.send(request("/v1/messages"));

    EXPECT_EQ(response.status, 503);
    EXPECT_FALSE(response.isSuccess());
    EXPECT_EQ(response.body, "overloaded");
    EXPECT_EQ(response.headers.at("retry-after"), "7");
    EXPECT_EQ(response.headers.at("x-trace"), "a, b");  // repeated fields join as one list
    EXPECT_EQ(response.headers.count("Retry-After"), 0u);
}

TEST_F(HTTPTransportTest, ReadsTheFinalHeadOnly) {
    server.enqueue(ScriptedReply::rawBytes(
        "HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n"
        "HTTP/1.1 201 Created\r\nX-Long: first\r\n  second\r\nX-Latin: caf\xE9\r\nContent-Length: 2\r\n\r\nok"));

    const HTTPResponse response = transport.send(request("/"));

    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "ok");
    EXPECT_EQ(response.headers.count("x-interim"), 0u);
    EXPECT_EQ(response.headers.at("x-long"), "first second");
    EXPECT_EQ(response.headers.count("x-latin"), 0u);  // not text: skipped
}

TEST_F(HTTPTransportTest, ResponseRecordsLowerCaseHeaderNamesAndJudgeSuccessByRange) {
    const HTTPResponse whole(200, {{"Retry-After", "7"}}, "");
    EXPECT_EQ(whole.headers, (HTTPHeaders{{"retry-after", "7"}}));
    auto made = AsyncStream<std::string>::makeStream();
    const HTTPStreamResponse streamed(200, {{"Retry-After", "7"}}, std::move(made.stream));
    EXPECT_EQ(streamed.headers, (HTTPHeaders{{"retry-after", "7"}}));

    for (auto [status, success] : std::vector<std::pair<int, bool>>{{199, false}, {200, true}, {299, true}, {300, false}})
        EXPECT_EQ(HTTPResponse(status, {}, "").isSuccess(), success) << status;
}

TEST_F(HTTPTransportTest, SendsTheRequestAsBuilt) {
    server.enqueue(ScriptedReply::json(200, R"({"ok":true})"));
    const std::string body = R"({"model":"m","messages":[]})";

    const HTTPResponse response = transport.send(request(
        "/v1/messages?beta=true", "POST", {{"content-type", "application/json"}, {"x-api-key", "sk-local"}, {"X-Empty", ""}}, body));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"ok":true})");
    EXPECT_EQ(response.headers.at("content-type"), "application/json");
    const auto sent = server.waitForRequest(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1/messages?beta=true");
    EXPECT_EQ(sent.header("x-api-key"), "sk-local");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.headerCount("content-type"), 1u);
    EXPECT_EQ(sent.header("x-empty"), "");
    EXPECT_EQ(sent.header("content-length"), std::to_string(body.size()));
    EXPECT_FALSE(sent.header("expect"));
    EXPECT_FALSE(sent.header("cookie"));
    EXPECT_EQ(sent.body, body);
    EXPECT_TRUE(sent.raw.ends_with("\r\n\r\n" + body));
}

TEST_F(HTTPTransportTest, EmptyBodyIsSentWithoutBodyWhateverTheMethod) {
    for (const std::string method : {"GET", "POST", "PATCH"}) {
        server.enqueue(ScriptedReply::text(204, ""));
        const HTTPResponse response = transport.send(request("/empty", method));
        EXPECT_EQ(response.status, 204) << method;
    }
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& r : sent) {
        EXPECT_TRUE(r.body.empty()) << r.method;
        EXPECT_FALSE(r.header("transfer-encoding")) << r.method;
        EXPECT_FALSE(r.header("content-type")) << r.method;
        EXPECT_TRUE(r.raw.ends_with("\r\n\r\n")) << r.method;
    }
    EXPECT_EQ(sent[1].method, "POST");
    EXPECT_EQ(sent[2].method, "PATCH");
}

TEST_F(HTTPTransportTest, RedirectIsReturnedAndNeverFollowed) {
    LoopbackHTTPServer elsewhere;
    server.enqueue(ScriptedReply::text(302, "", {{"Location", elsewhere.url("/steal")}}));

    const HTTPResponse response = transport.send(request("/v1/models", "GET", {{"x-api-key", "sk-local"}}));

    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.headers.at("location"), elsewhere.url("/steal"));
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(HTTPTransportTest, ManyThreadsSendAtOnce) {
    constexpr int count = 8;
    server.setFallback([](const testsupport::RecordedRequest& r) { return ScriptedReply::text(200, r.target); });
    std::vector<std::string> bodies(count);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] { bodies[i] = transport.send(request("/n" + std::to_string(i))).body; });
    }
    for (int i = 0; i < count; ++i) EXPECT_EQ(bodies[i], "/n" + std::to_string(i));
}

TEST_F(HTTPTransportTest, StreamedBodyArrivesAsLinesWithoutTerminators) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"CRLF lines, a blank line, an LF line", {"one\r\ntwo\r\n\r\nthree\n"}, {"one", "two", "three"}},
        {"lone carriage return", {"a\rb"}, {"a", "b"}},
        {"CRLF cut between chunks", {"a\r", "\nb\r\n"}, {"a", "b"}},
        {"LINE SEPARATOR inside a JSON string", {"data: {\"t\":\"x\xE2\x80\xA8y\"}\n\n"}, {"data: {\"t\":\"x\xE2\x80\xA8y\"}"}},
    };
    for (const auto& c : cases) {
        server.enqueue(ScriptedReply::chunkedBody(200, c.chunks, {{"Content-Type", "text/event-stream"}}));
        HTTPStreamResponse response = transport.stream(request("/stream"));
        EXPECT_EQ(response.status, 200) << c.name;
        EXPECT_EQ(response.headers.at("content-type"), "text/event-stream") << c.name;
        EXPECT_EQ(drain(response), c.lines) << c.name;
    }
}

TEST_F(HTTPTransportTest, StreamReturnsAtTheHeadAndDeliversLinesAsTheyCome) {
    auto live = server.enqueueLive();
    auto open = opening(request("/stream", "POST", {{"content-type", "application/json"}}, "{}"));
    live->waitForRequest();
    live->writeHead(200, {{"Content-Type", "text/event-stream"}});

    HTTPStreamResponse response = open.value();  // the body has not begun
    EXPECT_EQ(response.status, 200);

    live->write("event: ping\r\n");
    EXPECT_EQ(response.lines.next(), "event: ping");
    live->write("data: {\"a\":1}\n\n");
    EXPECT_EQ(response.lines.next(), "data: {\"a\":1}");
    live->write("data: [DONE]");
    live->finish();
    EXPECT_EQ(response.lines.next(), "data: [DONE]");
    EXPECT_EQ(response.lines.next(), std::nullopt);
}

TEST_F(HTTPTransportTest, CollectBodyEndsEveryLineWithALineFeed) {
    server.enqueue(ScriptedReply::chunkedBody(400, {"{\r\n", "\r\n}"}));
    HTTPStreamResponse response = transport.stream(request("/bad"));
    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(response.collectBody(), "{\n}\n");
}

TEST_F(HTTPTransportTest, LeavingTheLinesMidBodyCancelsTheTransfer) {
    auto [live, response] = openWithFirstLine(request("/stream"));
    std::stop_source leave;
    leave.request_stop();
    EXPECT_EQ(response.lines.next(leave.get_token()), std::nullopt);
    EXPECT_TRUE(live->waitForClientToLeave());
    live->write("data: 2\n");
    EXPECT_EQ(response.lines.next(), std::nullopt);  // nothing more once the consumer left
}

TEST_F(HTTPTransportTest, DroppingTheResponseCancelsTheTransfer) {
    auto live = server.enqueueLive();
    auto open = opening(request("/stream"));
    live->waitForRequest();
    live->writeHead(200);
    { HTTPStreamResponse dropped = open.value(); }
    EXPECT_TRUE(live->waitForClientToLeave());
}

TEST_F(HTTPTransportTest, IdleTimeOutEndsAStreamThatFallsSilent) {
    auto [live, response] = openWithFirstLine(request("/stream", "GET", {}, {}, 0.3));
    EXPECT_EQ(urlErrorOf([&, &response = response] { response.lines.next(); }), URLErrorCode::timedOut);
    EXPECT_TRUE(live->waitForClientToLeave());
}

TEST_F(HTTPTransportTest, IdleTimeOutIsNotALimitOnTheWholeTransfer) {
    auto live = server.enqueueLive();
    auto open = opening(request("/stream", "GET", {}, {}, 0.5));
    live->waitForRequest();
    live->writeHead(200);
    HTTPStreamResponse response = open.value();
    // Six lines 0.2 s apart: 1.2 s in all, more than twice the idle time-out.
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        live->write("data: " + std::to_string(i) + "\n");
        EXPECT_EQ(response.lines.next(), "data: " + std::to_string(i));
    }
    live->finish();
    EXPECT_EQ(response.lines.next(), std::nullopt);
}

TEST_F(HTTPTransportTest, IdleTimeOutWhileWaitingForTheHead) {
    auto live = server.enqueueLive();
    EXPECT_EQ(urlErrorOf([&] { transport.send(request("/slow", "GET", {}, {}, 0.3)); }), URLErrorCode::timedOut);
    EXPECT_TRUE(live->waitForClientToLeave());
}

TEST_F(HTTPTransportTest, StopBeforeTheHeadCancelsTheTransfer) {
    for (const bool streamed : {false, true}) {
        auto live = server.enqueueLive();
        std::stop_source stop;
        std::jthread canceller([&] {
            live->waitForRequest();
            stop.request_stop();
        });
        const auto code = urlErrorOf([&] {
            if (streamed) transport.stream(request("/slow"), stop.get_token());
            else transport.send(request("/slow"), stop.get_token());
        });
        EXPECT_EQ(code, URLErrorCode::cancelled) << streamed;
        EXPECT_TRUE(live->waitForClientToLeave()) << streamed;
    }
}

TEST_F(HTTPTransportTest, ConnectionCutMidBodyEndsTheLinesWithLostConnection) {
    auto [live, response] = openWithFirstLine(request("/stream"));
    live->hangUp();
    EXPECT_EQ(urlErrorOf([&, &response = response] { response.lines.next(); }), URLErrorCode::networkConnectionLost);
}

TEST_F(HTTPTransportTest, FailuresBelowHTTPBecomeURLErrors) {
    server.enqueue(ScriptedReply::rawBytes("SSH-2.0-OpenSSH_9.2\r\n\r\n"));
    EXPECT_EQ(urlErrorOf([&] { transport.send(request("/")); }), URLErrorCode::badServerResponse);

    server.enqueue(ScriptedReply::rawBytes("SSH-2.0-OpenSSH_9.2\r\n\r\n"));
    EXPECT_EQ(urlErrorOf([&] { transport.stream(request("/")); }), URLErrorCode::badServerResponse);

    server.enqueue(ScriptedReply::closeWithoutReply());
    EXPECT_EQ(urlErrorOf([&] { transport.send(request("/")); }), URLErrorCode::networkConnectionLost);

    std::string closedPort;
    {
        LoopbackHTTPServer gone;
        closedPort = gone.url("/");
    }
    EXPECT_EQ(urlErrorOf([&] { transport.send(HTTPRequest{closedPort, "GET", {}, "", 5}); }), URLErrorCode::cannotConnectToHost);

    EXPECT_EQ(urlErrorOf([&] { transport.send(HTTPRequest{"not an address", "GET", {}, "", 5}); }), URLErrorCode::badURL);
    EXPECT_EQ(urlErrorOf([&] { transport.send(HTTPRequest{"ftp://127.0.0.1/x", "GET", {}, "", 5}); }), URLErrorCode::unsupportedURL);
}

TEST_F(HTTPTransportTest, RefusesMethodsAndHeadersThatWouldSplitTheRequest) {
    const std::vector<HTTPRequest> requests = {
        request("/", "GET", {{"x-workspace", "a\r\nX-Injected: 1"}}),
        request("/", "GET", {{"x-workspace", std::string("a\0b", 3)}}),
        request("/", "GET", {{"x-a:b", "c"}}),
        request("/", "GET", {{"x a", "c"}}),
        request("/", "GET", {{"", "c"}}),
        request("/", "GET / HTTP/1.1\r\nX: y\r\n"),
        request("/", ""),
    };
    for (const auto& r : requests) {
        EXPECT_THROW(transport.send(r), DaxelError) << r.method;
        EXPECT_THROW(transport.stream(r), DaxelError) << r.method;
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HTTPTransportTest, CredentialsNeverGoOverPlainHTTPToAnotherHost) {
    // 192.0.2.0/24 is reserved for documentation: nothing there may be contacted at all.
    for (const HTTPHeaders& headers : std::vector<HTTPHeaders>{{{"x-api-key", "sk-ant-secret"}}, {{"Authorization", "Bearer t"}}}) {
        try {
            transport.send(HTTPRequest{"http://192.0.2.1/v1/messages", "POST", headers, "{}", 5});
            ADD_FAILURE() << "sent";
        } catch (const DaxelError& e) {
            EXPECT_TRUE(e.is<DaxelError::InvalidInput>());
            EXPECT_STREQ(e.what(), "A key, password or token is never sent to 192.0.2.1 without encryption: use an https address.");
        }
        EXPECT_THROW(transport.stream(HTTPRequest{"http://192.0.2.1/v1/messages", "POST", headers, "{}", 5}), DaxelError);
    }
}

}  // namespace
}  // namespace daxel
