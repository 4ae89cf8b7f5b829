// Model servers on the loopback interface: "/v1/chat/completions" answers as an OpenAI-compatible
// server, "/v1/messages" as Anthropic when "x-api-key" is the key given, else with 401 "invalid
// x-api-key". Both answer "ok" from the model asked for. Everything else is not found. The first
// line on standard output is the server's address; then one line per request: method, path and,
// for "/v1/messages", whether the key matched ("key matched", "key not matched", "no key"). The
// key itself is never printed. It ends when its standard input closes.
//   corvan-daxel-fake-models ANTHROPIC-KEY

#include "DaxelCore/Support/JSONValue.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

using daxel::JSONValue;
using daxel::testsupport::LoopbackHTTPServer;
using daxel::testsupport::RecordedRequest;
using daxel::testsupport::ScriptedReply;

namespace {

/// The "model" the request asked for, or "unknown" when its body names none.
std::string requestedModel(const RecordedRequest& request) {
    try {
        const JSONValue body = JSONValue::parse(request.body);
        if (const JSONValue* model = body.find("model"); model && model->isString()) return *model->stringValue();
    } catch (...) {
    }
    return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).empty()) {
        std::fprintf(stderr, "usage: corvan-daxel-fake-models ANTHROPIC-KEY\n");
        return 2;
    }
    const std::string anthropicKey = argv[1];
    std::mutex output;

    LoopbackHTTPServer server;
    server.setFallback([&](const RecordedRequest& request) {
        std::string line = request.method + " " + request.target;
        ScriptedReply reply = ScriptedReply::json(404, R"({"error":{"message":"not found"}})");
        if (request.method == "POST" && request.target == "/v1/chat/completions") {
            reply = ScriptedReply::json(
                200, JSONValue::object({{"model", requestedModel(request)},
                                        {"choices", JSONValue::array({JSONValue::object(
                                                        {{"message", JSONValue::object({{"role", "assistant"},
                                                                                        {"content", "ok"}})},
                                                         {"finish_reason", "stop"}})})}})
                         .compact());
        } else if (request.method == "POST" && request.target == "/v1/messages") {
            const auto key = request.header("x-api-key");
            line += !key ? " no key" : *key == anthropicKey ? " key matched" : " key not matched";
            if (key && *key == anthropicKey) {
                reply = ScriptedReply::json(
                    200, JSONValue::object(
                             {{"id", "msg_fake"},
                              {"type", "message"},
                              {"role", "assistant"},
                              {"model", requestedModel(request)},
                              {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", "ok"}})})},
                              {"stop_reason", "end_turn"},
                              {"usage", JSONValue::object({{"input_tokens", 1}, {"output_tokens", 1}})}})
                             .compact());
            } else {
                reply = ScriptedReply::json(
                    401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})");
            }
        }
        {
            std::lock_guard lock(output);
            std::cout << line << std::endl;
        }
        return reply;
    });
    {
        std::lock_guard lock(output);
        std::cout << server.url("") << std::endl;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
