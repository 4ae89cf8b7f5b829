// Model servers on the loopback interface: "/v1/chat/completions" answers as an OpenAI-compatible
// server, "/v1/messages" as Anthropic when "x-api-key" is the key given, else with 401 "invalid
// x-api-key". Both answer "ok" from the model asked for, except that a chat completion asking for
// the "update_about_you" structured reply adds one fact in the "habits" category: the first new
// memory's statement, citing that memory. Given a field value, a chat completion whose body asks
// for the field-fill reply ("record_field_value") is answered as a grounded fill of that value
// instead. Given values by label ("--field LABEL=VALUE", one or more), a field fill is answered
// with the value of the label the request names ("- label: \"LABEL\"") when the request also
// carries that value (the memory it was given holds it), as a model reading its evidence would;
// otherwise "no_memory". Given a name ("--extract NAME"), a chat completion asking for the
// extraction reply ("record_extraction") names a person of that name in each source of the
// request that holds it, with a fact memory about them, both citing the name in that source; no
// entities for the other sources. Everything else is not found. The first line on standard output is the server's
// address; then one line per request: method, path and, for "/v1/messages", whether the key
// matched ("key matched", "key not matched", "no key"), for a field fill "record_field_value" and
// then, on a line of its own after "body ", the request's body, for another structured reply its
// name and, for an extraction answered with a name, "naming NAME" or "naming no one". The key
// itself is never printed. It ends when its standard input closes.
//   corvan-daxel-fake-models ANTHROPIC-KEY [FIELD-VALUE | --field LABEL=VALUE... | --extract NAME]

#include "DaxelCore/Support/JSONValue.hpp"
#include "Fixtures/app/ServerMain.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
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

/// The text of every message of a chat completion, one after another.
std::string messagesText(const RecordedRequest& request) {
    std::string text;
    try {
        const JSONValue body = JSONValue::parse(request.body);
        const JSONValue* messages = body.find("messages");
        if (messages && messages->arrayValue())
            for (const JSONValue& message : *messages->arrayValue())
                if (const JSONValue* content = message.find("content"); content && content->isString())
                    text += *content->stringValue() + "\n";
    } catch (...) {
    }
    return text;
}

/// The field-fill reply that types `value`.
std::string filledReply(const std::string& value) {
    return JSONValue::object({{"status", "filled"},
                              {"value", value},
                              {"used_evidence", JSONValue::array({1})},
                              {"confidence", 0.9},
                              {"missing", ""},
                              {"rationale", "It is in the memory."}})
        .compact();
}

/// The field-fill reply to a request, from the values by label.
std::string fillByLabel(const RecordedRequest& request, const std::map<std::string, std::string>& values) {
    const std::string text = messagesText(request);
    const std::string marker = "- label: \"";
    const std::size_t at = text.find(marker);
    const std::size_t end = at == std::string::npos ? at : text.find('"', at + marker.size());
    const std::string label = end == std::string::npos ? std::string() : text.substr(at + marker.size(), end - at - marker.size());
    const auto value = values.find(label);
    if (value != values.end() && text.find(value->second) != std::string::npos) return filledReply(value->second);
    return JSONValue::object({{"status", "no_memory"},
                              {"value", ""},
                              {"used_evidence", JSONValue::array({})},
                              {"confidence", 0.0},
                              {"missing", "The " + label + " is not in the memory."},
                              {"rationale", "Nothing given says it."}})
        .compact();
}

/// The extraction reply: the person `name` and a fact memory about them for each source block
/// ("<source id=\"ID\" …>" up to "</source>") of the request that holds the name.
std::string extractionOf(const RecordedRequest& request, const std::string& name) {
    const std::string text = messagesText(request);
    JSONValue::Array entities, memories;
    const std::string opening = "<source id=\"";
    for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
        const std::size_t idEnd = text.find('"', at + opening.size());
        const std::size_t end = text.find("</source>", at);
        if (idEnd == std::string::npos || end == std::string::npos) break;
        if (text.substr(idEnd, end - idEnd).find(name) == std::string::npos) continue;
        const std::string id = text.substr(at + opening.size(), idEnd - at - opening.size());
        const std::string ref = "e" + std::to_string(entities.size() + 1);
        const auto evidence = [&] { return JSONValue::array({JSONValue::object({{"source_id", id}, {"quote", name}})}); };
        entities.push_back(JSONValue::object({{"ref", ref},
                                              {"existing_node_id", JSONValue()},
                                              {"kind", "person"},
                                              {"name", name},
                                              {"aliases", JSONValue::array({})},
                                              {"attributes", JSONValue::array({})},
                                              {"evidence", evidence()},
                                              {"confidence", 0.9}}));
        memories.push_back(JSONValue::object({{"statement", name + " appears in the notes on screen."},
                                              {"kind", "fact"},
                                              {"layer", "extracted"},
                                              {"subject_refs", JSONValue::array({JSONValue(ref)})},
                                              {"occurred_at", JSONValue()},
                                              {"evidence", evidence()},
                                              {"confidence", 0.9}}));
    }
    return JSONValue::object({{"entities", JSONValue(std::move(entities))},
                              {"relationships", JSONValue::array({})},
                              {"memories", JSONValue(std::move(memories))}})
        .compact();
}

}  // namespace

int main(int argc, char** argv) {
    const auto usage = [] {
        std::fprintf(stderr,
                     "usage: corvan-daxel-fake-models ANTHROPIC-KEY [FIELD-VALUE | --field LABEL=VALUE... | --extract NAME]\n");
        return 2;
    };
    if (argc < 2 || std::string(argv[1]).empty()) return usage();
    const std::string anthropicKey = argv[1];
    std::optional<std::string> fieldValue;
    std::map<std::string, std::string> valuesByLabel;
    std::optional<std::string> extractedName;
    if (argc == 3 && std::string(argv[2]).rfind("--", 0) != 0) {
        fieldValue = argv[2];
    } else {
        for (int i = 2; i < argc; i += 2) {
            const std::string option = argv[i];
            const std::string value = i + 1 < argc ? argv[i + 1] : "";
            const std::size_t equals = value.find('=');
            if (option == "--field" && equals != std::string::npos && equals > 0)
                valuesByLabel[value.substr(0, equals)] = value.substr(equals + 1);
            else if (option == "--extract" && !value.empty())
                extractedName = value;
            else
                return usage();
        }
    }
    const bool answersFills = fieldValue || !valuesByLabel.empty();
    ServerOutput output;

    LoopbackHTTPServer server;
    server.setFallback([&](const RecordedRequest& request) {
        std::string line = request.method + " " + request.target;
        ScriptedReply reply = ScriptedReply::json(404, R"({"error":{"message":"not found"}})");
        if (request.method == "POST" && request.target == "/v1/chat/completions") {
            const std::string structured = structuredReplyName(request);
            std::string content = structured == "update_about_you" ? aboutYouChanges(request) : std::string("ok");
            std::string named;
            if (extractedName && structured == "record_extraction") {
                content = extractionOf(request, *extractedName);
                const bool naming = content.find(*extractedName) != std::string::npos;
                named = naming ? " naming " + *extractedName : std::string(" naming no one");
            }
            if (answersFills && request.body.find("record_field_value") != std::string::npos) {
                content = fieldValue ? filledReply(*fieldValue) : fillByLabel(request, valuesByLabel);
                std::string body = request.body;
                std::replace(body.begin(), body.end(), '\n', ' ');
                line += " record_field_value\nbody " + body;
            } else if (!structured.empty()) {
                line += " " + structured + named;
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
