#include "DaxelMCP/JSONRPC.hpp"

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

std::optional<JSONRPCErrorCode> makeJSONRPCErrorCode(int64_t raw) {
    for (auto code : {JSONRPCErrorCode::parseError, JSONRPCErrorCode::invalidRequest, JSONRPCErrorCode::methodNotFound,
                      JSONRPCErrorCode::invalidParams, JSONRPCErrorCode::internalError})
        if (static_cast<int64_t>(code) == raw) return code;
    return std::nullopt;
}

JSONValue JSONRPCError::json() const {
    JSONValue::Object o{{"code", JSONValue(code)}, {"message", JSONValue(message)}};
    if (data) o.emplace("data", *data);
    return JSONValue(std::move(o));
}

JSONRPCMessage::ParseResult JSONRPCMessage::parse(const JSONValue& value) {
    if (value.isArray()) return JSONRPCError(JSONRPCErrorCode::invalidRequest, "Batch requests are not supported.");
    if (!value.isObject())
        return JSONRPCError(JSONRPCErrorCode::invalidRequest, "A JSON-RPC message must be an object.");
    const JSONValue* version = value.find("jsonrpc");
    if (!version || !version->stringValue() || *version->stringValue() != "2.0")
        return JSONRPCError(JSONRPCErrorCode::invalidRequest, "jsonrpc must be \"2.0\".");
    const JSONValue* id = value.find("id");
    if (id && !id->isNumber() && !id->isString())
        return JSONRPCError(JSONRPCErrorCode::invalidRequest, "id must be a string or number.");
    const JSONValue* method = value.find("method");
    if (method && method->isString()) {
        JSONRPCMessage message;
        if (id) message.id = *id;
        message.method = *method->stringValue();
        if (const JSONValue* params = value.find("params"); params && !params->isNull()) {
            if (!params->isObject())
                return JSONRPCError(JSONRPCErrorCode::invalidParams, "params must be an object.");
            message.params = *params->objectValue();
        }
        return std::optional<JSONRPCMessage>(std::move(message));
    }
    if (value.find("result") || value.find("error")) return std::optional<JSONRPCMessage>();
    return JSONRPCError(JSONRPCErrorCode::invalidRequest, "method is required.");
}

namespace JSONRPCResponse {

JSONValue success(const JSONValue& id, JSONValue result) {
    return JSONValue::object({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

JSONValue failure(const std::optional<JSONValue>& id, const JSONRPCError& error) {
    return JSONValue::object({{"jsonrpc", "2.0"}, {"id", id.value_or(JSONValue())}, {"error", error.json()}});
}

}  // namespace JSONRPCResponse

namespace MCPWire {

namespace {
std::optional<std::string> written(const JSONValue& value, bool pretty) {
    try {
        std::string text = value.serialized({pretty, true, false});
        if (!Text::isValidUTF8(text)) return std::nullopt;
        return text;
    } catch (const CodingError&) {
        return std::nullopt;
    }
}
}  // namespace

std::string encode(const JSONValue& value) {
    if (auto text = written(value, false)) return std::move(*text);
    // The client still learns which request failed when the answer's id can be written.
    if (const JSONValue* id = value.find("id"); id && (id->isNumber() || id->isString())) {
        if (auto idText = written(*id, false))
            return R"({"jsonrpc":"2.0","id":)" + *idText +
                   R"(,"error":{"code":-32603,"message":"Response encoding failed."}})";
    }
    return std::string(encodingFailedLine);
}

std::string prettyText(const JSONValue& value) {
    if (auto text = written(value, true)) return std::move(*text);
    return "{}";
}

}  // namespace MCPWire

}  // namespace daxel
