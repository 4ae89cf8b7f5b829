#pragma once
// The shape every tool of the memory server has: a fixed definition that the tool list shows
// and one call that takes the arguments and the opened backend and returns a JSON value; the
// error that carries a message the calling model can act on.

#include <exception>
#include <string>

#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

class MCPArguments;
struct MCPBackend;

struct MCPToolDefinition {
    std::string name;
    std::string title;
    std::string description;
    JSONValue inputSchema;

    /// name, title, description, inputSchema and the read-only annotations.
    JSONValue json() const;
    bool operator==(const MCPToolDefinition&) const = default;
};

/// Something the caller can fix; the server answers it as a tool error result with the message.
class MCPToolError : public std::exception {
public:
    explicit MCPToolError(std::string message) : message_(std::move(message)) {}
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    friend bool operator==(const MCPToolError& a, const MCPToolError& b) { return a.message_ == b.message_; }

private:
    std::string message_;
};

/// May be called from any thread. Throws MCPToolError for bad arguments and lets store
/// failures (DaxelError) pass.
class MCPTool {
public:
    virtual ~MCPTool() = default;
    virtual const MCPToolDefinition& definition() const = 0;
    virtual JSONValue call(const MCPArguments& arguments, const MCPBackend& backend) const = 0;
};

}  // namespace daxel
