#pragma once
// The JSON-RPC 2.0 vocabulary of the memory server: error codes and objects, the rules that
// accept one decoded value as a request or notification (or ignore it as the client's own
// response), the answer objects, and the two writers: compact lines for the wire and indented
// text for reading.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

enum class JSONRPCErrorCode : int64_t {
    parseError = -32700,
    invalidRequest = -32600,
    methodNotFound = -32601,
    invalidParams = -32602,
    internalError = -32603,
};

/// The code of that integer; none for any other integer.
std::optional<JSONRPCErrorCode> makeJSONRPCErrorCode(int64_t raw);

struct JSONRPCError {
    int64_t code = 0;
    std::string message;
    std::optional<JSONValue> data;

    JSONRPCError(JSONRPCErrorCode code, std::string message, std::optional<JSONValue> data = std::nullopt)
        : code(static_cast<int64_t>(code)), message(std::move(message)), data(std::move(data)) {}

    /// {"code", "message"} and "data" only when present.
    JSONValue json() const;
    bool operator==(const JSONRPCError&) const = default;
};

/// One accepted request (with an id) or notification (without).
struct JSONRPCMessage {
    std::optional<JSONValue> id;  ///< always a number or a string when present
    std::string method;
    JSONValue::Object params;

    /// What one decoded value is: refused, a message, or a response of the client (nothing).
    using ParseResult = std::variant<JSONRPCError, std::optional<JSONRPCMessage>>;
    static ParseResult parse(const JSONValue& value);

    bool operator==(const JSONRPCMessage&) const = default;
};

namespace JSONRPCResponse {
JSONValue success(const JSONValue& id, JSONValue result);
/// The failure object; the id is null when none is given.
JSONValue failure(const std::optional<JSONValue>& id, const JSONRPCError& error);
}  // namespace JSONRPCResponse

namespace MCPWire {
/// The line written when an answer without an id cannot be written (members in this order, not
/// sorted).
inline constexpr std::string_view encodingFailedLine =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Response encoding failed."}})";

/// Compact one-line JSON with sorted keys and "/" unescaped. When the value holds a number that
/// is not finite or text that is not UTF-8: the fixed failure line, carrying the answer's id
/// instead of null when it has one.
std::string encode(const JSONValue& value);
/// Indented JSON with sorted keys and "/" unescaped; "{}" when the value cannot be written.
std::string prettyText(const JSONValue& value);
}  // namespace MCPWire

}  // namespace daxel
