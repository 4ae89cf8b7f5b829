// An OpenAI-compatible model server on the loopback interface for the chat end to end: a
// "/v1/chat/completions" request asking for a stream gets the harbour-bridge answer as server-sent
// events 150 ms apart, then [DONE]; any other completion request gets a plain completion.
// "/v1/models" lists the server's own models: "daxel-fake-chat" and "daxel-fake-vision". The
// first line on standard output is the server's address; then one line per request: method, path
// and the body as sent (one line of JSON). Everything else is not found. It ends when its
// standard input closes.
//   corvan-daxel-fake-chat-model

#include "DaxelCore/Support/JSONValue.hpp"
#include "Fixtures/app/ServerMain.hpp"

#include <chrono>
#include <string>
#include <vector>

using daxel::JSONValue;
using namespace daxel::testsupport;

namespace {

constexpr const char* modelName = "daxel-fake-chat";

bool asksForStream(const RecordedRequest& request) {
    try {
        const JSONValue body = JSONValue::parse(request.body);
        const JSONValue* stream = body.find("stream");
        return stream && stream->boolValue() && *stream->boolValue();
    } catch (...) {
        return false;
    }
}

std::string event(const JSONValue& chunk) { return "data: " + chunk.compact() + "\n\n"; }

JSONValue delta(const std::string& text) {
    return JSONValue::object(
        {{"model", modelName},
         {"choices", JSONValue::array({JSONValue::object({{"index", 0}, {"delta", JSONValue::object({{"content", text}})}})})}});
}

ScriptedReply streamedAnswer() {
    std::vector<std::string> chunks;
    for (const char* piece : {"The harbour bridge ", "budget was approved ", "at 4.2 million", " [1]", "."})
        chunks.push_back(event(delta(piece)));
    chunks.back() += event(JSONValue::object(
        {{"model", modelName},
         {"choices", JSONValue::array({JSONValue::object(
                         {{"index", 0}, {"delta", JSONValue::emptyObject()}, {"finish_reason", "stop"}})})}}));
    chunks.push_back("data: [DONE]\n\n");
    ScriptedReply reply = ScriptedReply::chunkedBody(200, std::move(chunks), {{"Content-Type", "text/event-stream"}});
    reply.chunkPause = std::chrono::milliseconds(150);
    return reply;
}

ScriptedReply plainCompletion() {
    return ScriptedReply::json(
        200, JSONValue::object({{"model", modelName},
                                {"choices", JSONValue::array({JSONValue::object(
                                                {{"message", JSONValue::object({{"role", "assistant"},
                                                                                {"content", "Harbour bridge budget"}})},
                                                 {"finish_reason", "stop"}})})}})
                 .compact());
}

}  // namespace

int main() {
    ServerOutput output;
    LoopbackHTTPServer server;
    server.setFallback([&](const RecordedRequest& request) {
        ScriptedReply reply = ScriptedReply::json(404, R"({"error":{"message":"not found"}})");
        if (request.method == "POST" && request.target == "/v1/chat/completions")
            reply = asksForStream(request) ? streamedAnswer() : plainCompletion();
        if (request.method == "GET" && request.target == "/v1/models")
            reply = ScriptedReply::json(
                200, R"({"object":"list","data":[{"id":"daxel-fake-chat","object":"model"},)"
                     R"({"id":"daxel-fake-vision","object":"model"}]})");
        output.line(request.method + " " + request.target + " " + request.body);
        return reply;
    });
    output.serveUntilInputCloses(server);
    return 0;
}
