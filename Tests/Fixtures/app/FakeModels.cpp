// Model servers on the loopback interface: "/v1/chat/completions" answers as an OpenAI-compatible
// server, "/v1/messages" as Anthropic when "x-api-key" is the key given, else with 401 "invalid
// x-api-key". Both answer "ok" from the model asked for, except that a chat completion asking for
// the "update_about_you" structured reply adds one fact in the "habits" category: the first new
// memory's statement, citing that memory. Given a field value, a chat completion whose body asks
// for the field-fill reply ("record_field_value") is answered as a grounded fill of that value
// instead. Everything else is not found. The first line on standard output is the server's
// address; then one line per request: method, path and, for "/v1/messages", whether the key
// matched ("key matched", "key not matched", "no key"), for a field fill "record_field_value" and
// then, on a line of its own after "body ", the request's body, for another structured reply its
// name. The key itself is never printed. It ends when its standard input closes.
//   corvan-daxel-fake-models ANTHROPIC-KEY [FIELD-VALUE]

#include "DaxelCore/Support/JSONValue.hpp"
#include "Fixtures/app/ServerMain.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

using daxel::JSONValue;
using daxel::testsupport::LoopbackHTTPServer;
using daxel::testsupport::RecordedRequest;
using daxel::testsupport::ServerOutput;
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

/// The name of the structured reply the chat completion asks for, or none.
std::string structuredReplyName(const RecordedRequest& request) {
    try {
        const JSONValue body = JSONValue::parse(request.body);
        const JSONValue* format = body.find("response_format");
        const JSONValue* schema = format ? format->find("json_schema") : nullptr;
        const JSONValue* name = schema ? schema->find("name") : nullptr;
        if (name && name->isString()) return *name->stringValue();
    } catch (...) {
    }
    return {};
}

/// The About You changes adding the first new memory of the request's last message as a habit:
/// its lines read "- id=ID [kind, date] statement".
std::string aboutYouChanges(const RecordedRequest& request) {
    JSONValue::Array additions;
    try {
        const JSONValue body = JSONValue::parse(request.body);
        const JSONValue* messages = body.find("messages");
        const JSONValue* last = messages && messages->arrayValue() && !messages->arrayValue()->empty()
                                    ? &messages->arrayValue()->back()
                                    : nullptr;
        const JSONValue* content = last ? last->find("content") : nullptr;
        const std::string text = content && content->isString() ? *content->stringValue() : std::string();
        const std::size_t memories = text.find("New memories:\n");
        const std::size_t line = memories == std::string::npos ? std::string::npos : text.find("- id=", memories);
        if (line != std::string::npos) {
            const std::size_t idEnd = text.find(' ', line + 5), close = text.find("] ", line);
            const std::size_t end = std::min(text.find('\n', line), text.size());
            if (idEnd != std::string::npos && close != std::string::npos && close < end)
                additions.push_back(JSONValue::object(
                    {{"category", "habits"},
                     {"text", text.substr(close + 2, end - close - 2)},
                     {"memory_ids", JSONValue::array({JSONValue(text.substr(line + 5, idEnd - line - 5))})}}));
        }
    } catch (...) {
    }
    return JSONValue::object({{"additions", JSONValue(std::move(additions))},
                              {"revisions", JSONValue::array({})},
                              {"removals", JSONValue::array({})}})
        .compact();
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc != 2 && argc != 3) || std::string(argv[1]).empty()) {
        std::fprintf(stderr, "usage: corvan-daxel-fake-models ANTHROPIC-KEY [FIELD-VALUE]\n");
        return 2;
    }
    const std::string anthropicKey = argv[1];
    const std::optional<std::string> fieldValue = argc == 3 ? std::optional<std::string>(argv[2]) : std::nullopt;
    ServerOutput output;

    LoopbackHTTPServer server;
    server.setFallback([&](const RecordedRequest& request) {
        std::string line = request.method + " " + request.target;
        ScriptedReply reply = ScriptedReply::json(404, R"({"error":{"message":"not found"}})");
        if (request.method == "POST" && request.target == "/v1/chat/completions") {
            const std::string structured = structuredReplyName(request);
            std::string content = structured == "update_about_you" ? aboutYouChanges(request) : std::string("ok");
            if (fieldValue && request.body.find("record_field_value") != std::string::npos) {
                content = JSONValue::object({{"status", "filled"},
                                             {"value", *fieldValue},
                                             {"used_evidence", JSONValue::array({1})},
                                             {"confidence", 0.9},
                                             {"missing", ""},
                                             {"rationale", "It is in the memory."}})
                              .compact();
                std::string body = request.body;
                std::replace(body.begin(), body.end(), '\n', ' ');
                line += " record_field_value\nbody " + body;
            } else if (!structured.empty()) {
                line += " " + structured;
            }
            reply = ScriptedReply::json(
                200, JSONValue::object({{"model", requestedModel(request)},
                                        {"choices", JSONValue::array({JSONValue::object(
                                                        {{"message", JSONValue::object({{"role", "assistant"},
                                                                                        {"content", content}})},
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
        output.line(line);
        return reply;
    });
    output.serveUntilInputCloses(server);
    return 0;
}
