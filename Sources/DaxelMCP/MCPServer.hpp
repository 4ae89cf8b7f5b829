#pragma once
// The protocol core of the memory server: answers initialize, ping, tools/list and tools/call,
// takes notifications without answering, refuses every other method. Protocol faults go back
// as JSON-RPC errors; anything that goes wrong inside a tool call goes back as a result
// flagged isError with its message.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelMCP/JSONRPC.hpp"
#include "DaxelMCP/MCPBackend.hpp"
#include "DaxelMCP/MCPTool.hpp"

namespace daxel {

class MCPServer {
public:
    struct Info {
        std::string name;
        std::string title;
        std::string version;
    };
    /// Callable from any thread; one line per call.
    using Log = std::function<void(const std::string&)>;

    /// The first of two tools with one name wins; the list keeps the order given.
    MCPServer(Info info, std::vector<std::shared_ptr<const MCPTool>> tools,
              std::shared_ptr<MCPBackendProvider> backendProvider, Log log);

    /// search_memory, get_recent_activity (reading the clock), get_entity.
    static std::vector<std::shared_ptr<const MCPTool>> defaultTools(std::shared_ptr<const WallClock> clock);

    /// The answer to one decoded message, or none.
    std::optional<JSONValue> handle(const JSONValue& message);
    /// The same for one raw line, answered as wire text without the line feed: nothing for a
    /// blank line, the parse error for text that is not JSON. The line is checked whole, but only
    /// what the server reads is built from it (the members of the message and its params it
    /// knows, the params' first `paramsReadWhole` bytes in full), and a tool's arguments stay as
    /// their text until the tool reads each: what a line costs is bounded by a small multiple of
    /// its length, whatever it holds.
    std::optional<std::string> handle(std::string_view line);
    /// The parse error, as wire text: the answer to a line that is not JSON, or too long to read.
    static std::string parseErrorAnswer();
    /// The bytes of a message's params (but for a tool's arguments) built in full; a member
    /// beyond them is read for its kind only (an array or object, empty).
    static constexpr size_t paramsReadWhole = 64 * 1024;

    std::optional<std::string> negotiatedProtocolVersion() const;
    bool clientInitialized() const;

private:
    /// `handle` of a message whose tool arguments, when `argumentsText` is given, are that text
    /// of one object instead of a member of its params.
    std::optional<JSONValue> handle(const JSONValue& message, std::optional<std::string_view> argumentsText);
    /// The method's result, or its protocol error.
    std::variant<JSONValue, JSONRPCError> dispatch(const JSONRPCMessage& message,
                                                   std::optional<std::string_view> argumentsText);
    JSONValue initialize(const JSONValue::Object& params);
    std::variant<JSONValue, JSONRPCError> callTool(const JSONValue::Object& params,
                                                   std::optional<std::string_view> argumentsText);

    Info info_;
    std::map<std::string, std::shared_ptr<const MCPTool>, std::less<>> tools_;
    std::vector<std::string> toolOrder_;
    std::shared_ptr<MCPBackendProvider> backendProvider_;
    Log log_;
    mutable std::mutex mutex_;
    std::optional<std::string> negotiatedProtocolVersion_;
    bool clientInitialized_ = false;
};

}  // namespace daxel
