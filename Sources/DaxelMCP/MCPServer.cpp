#include "DaxelMCP/MCPServer.hpp"

#include <algorithm>

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/PlatformWording.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelMCP/DaxelMCPModule.hpp"
#include "DaxelMCP/MCPArguments.hpp"
#include "DaxelMCP/Tools/GetEntityTool.hpp"
#include "DaxelMCP/Tools/RecentActivityTool.hpp"
#include "DaxelMCP/Tools/SearchMemoryTool.hpp"

namespace daxel {

namespace {

JSONValue textContent(const std::string& text) {
    return JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})});
}

JSONValue toolErrorResult(const std::string& message) {
    return JSONValue::object({{"content", textContent(message)}, {"isError", true}});
}

/// The message of one line as the server reads it: the envelope's members it knows, the params'
/// members (in full within `MCPServer::paramsReadWhole` bytes, else for their kind), and, for an
/// arguments object among them, its text in `argumentsText`. Throws CodingError for text that
/// is not JSON, as `JSONValue::parse` does.
JSONValue messageOf(std::string_view text, std::optional<std::string_view>& argumentsText) {
    JSONValue::Object envelope;
    std::optional<std::string_view> params;
    const auto kind = JSONValue::forEachMember(text, [&](const std::string& key, std::string_view value) {
        if (key == "params") params = value;
        else if (key == "jsonrpc" || key == "id" || key == "method" || key == "result" || key == "error")
            envelope.insert_or_assign(key, JSONValue::parseShallow(value));
    });
    if (kind != JSONValue::Kind::object) return JSONValue::parseShallow(text);
    if (params && params->front() == '{') {
        JSONValue::Object members;
        size_t budget = MCPServer::paramsReadWhole;
        JSONValue::forEachMember(*params, [&](const std::string& key, std::string_view value) {
            if (key == "arguments" && value.front() == '{') {
                argumentsText = value;
                members.erase(key);
                return;
            }
            if (key == "arguments") argumentsText.reset();
            const bool whole = value.size() <= budget;
            if (whole) budget -= value.size();
            members.insert_or_assign(key, whole ? JSONValue::parse(value) : JSONValue::parseShallow(value));
        });
        envelope.insert_or_assign("params", JSONValue(std::move(members)));
    } else if (params) {
        envelope.insert_or_assign("params", JSONValue::parseShallow(*params));
    }
    return JSONValue(std::move(envelope));
}

}  // namespace

MCPServer::MCPServer(Info info, std::vector<std::shared_ptr<const MCPTool>> tools,
                     std::shared_ptr<MCPBackendProvider> backendProvider, Log log)
    : info_(std::move(info)), backendProvider_(std::move(backendProvider)), log_(std::move(log)) {
    for (auto& tool : tools) {
        const std::string& name = tool->definition().name;
        toolOrder_.push_back(name);
        tools_.emplace(name, std::move(tool));  // keeps the first of a name
    }
}

std::vector<std::shared_ptr<const MCPTool>> MCPServer::defaultTools(std::shared_ptr<const WallClock> clock) {
    return {std::make_shared<mcp::SearchMemoryTool>(), std::make_shared<mcp::RecentActivityTool>(std::move(clock)),
            std::make_shared<mcp::GetEntityTool>()};
}

std::optional<std::string> MCPServer::negotiatedProtocolVersion() const {
    std::lock_guard lock(mutex_);
    return negotiatedProtocolVersion_;
}

bool MCPServer::clientInitialized() const {
    std::lock_guard lock(mutex_);
    return clientInitialized_;
}

std::optional<JSONValue> MCPServer::handle(const JSONValue& value) { return handle(value, std::nullopt); }

std::optional<JSONValue> MCPServer::handle(const JSONValue& value, std::optional<std::string_view> argumentsText) {
    auto parsed = JSONRPCMessage::parse(value);
    if (auto* refused = std::get_if<JSONRPCError>(&parsed)) {
        std::optional<JSONValue> id;
        if (const JSONValue* raw = value.find("id"); raw && (raw->isNumber() || raw->isString())) id = *raw;
        return JSONRPCResponse::failure(id, *refused);
    }
    auto& message = std::get<std::optional<JSONRPCMessage>>(parsed);
    if (!message) return std::nullopt;  // a response of the client
    auto outcome = dispatch(*message, argumentsText);
    if (!message->id) return std::nullopt;
    if (auto* error = std::get_if<JSONRPCError>(&outcome)) return JSONRPCResponse::failure(message->id, *error);
    return JSONRPCResponse::success(*message->id, std::move(std::get<JSONValue>(outcome)));
}

std::optional<std::string> MCPServer::handle(std::string_view line) {
    std::string_view trimmed = Text::trimmingWhiteSpace(line);
    if (trimmed.empty()) return std::nullopt;
    JSONValue value;
    std::optional<std::string_view> argumentsText;
    try {
        value = messageOf(trimmed, argumentsText);
    } catch (const CodingError&) {
        return parseErrorAnswer();
    }
    auto answer = handle(value, argumentsText);
    if (!answer) return std::nullopt;
    return MCPWire::encode(*answer);
}

std::string MCPServer::parseErrorAnswer() {
    return MCPWire::encode(JSONRPCResponse::failure(std::nullopt, JSONRPCError(JSONRPCErrorCode::parseError, "Invalid JSON.")));
}

std::variant<JSONValue, JSONRPCError> MCPServer::dispatch(const JSONRPCMessage& message,
                                                          std::optional<std::string_view> argumentsText) {
    const std::string& method = message.method;
    if (method == "initialize") return initialize(message.params);
    if (method == "notifications/initialized") {
        std::lock_guard lock(mutex_);
        clientInitialized_ = true;
        return JSONValue();
    }
    if (method == "ping") return JSONValue::emptyObject();
    if (method == "tools/list") {
        JSONValue::Array list;
        for (const auto& name : toolOrder_)
            if (auto tool = tools_.find(name); tool != tools_.end()) list.push_back(tool->second->definition().json());
        return JSONValue::object({{"tools", JSONValue(std::move(list))}});
    }
    if (method == "tools/call") return callTool(message.params, argumentsText);
    if (method.starts_with("notifications/")) return JSONValue();
    return JSONRPCError(JSONRPCErrorCode::methodNotFound, "Method not found: " + method);
}

JSONValue MCPServer::initialize(const JSONValue::Object& params) {
    std::string version(DaxelMCPModule::protocolVersion);
    if (auto it = params.find("protocolVersion"); it != params.end())
        if (const std::string* asked = it->second.stringValue())
            if (std::find(DaxelMCPModule::supportedProtocolVersions.begin(),
                          DaxelMCPModule::supportedProtocolVersions.end(),
                          *asked) != DaxelMCPModule::supportedProtocolVersions.end())
                version = *asked;
    {
        std::lock_guard lock(mutex_);
        negotiatedProtocolVersion_ = version;
    }
    std::string client = "unknown client";
    if (auto it = params.find("clientInfo"); it != params.end())
        if (const JSONValue* name = it->second.find("name"); name && name->stringValue()) client = *name->stringValue();
    if (log_) log_("initialize from " + client + ", protocol " + version);
    return JSONValue::object({
        {"protocolVersion", version},
        {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
        {"serverInfo", JSONValue::object({{"name", info_.name}, {"title", info_.title}, {"version", info_.version}})},
        {"instructions", PlatformWording::forDisplay(DaxelMCPModule::instructions)},
    });
}

std::variant<JSONValue, JSONRPCError> MCPServer::callTool(const JSONValue::Object& params,
                                                          std::optional<std::string_view> argumentsText) {
    auto nameMember = params.find("name");
    if (nameMember == params.end() || !nameMember->second.isString())
        return JSONRPCError(JSONRPCErrorCode::invalidParams, "tools/call requires a tool name.");
    const std::string& name = *nameMember->second.stringValue();
    auto tool = tools_.find(name);
    if (tool == tools_.end()) return JSONRPCError(JSONRPCErrorCode::invalidParams, "Unknown tool: " + name);
    const JSONValue::Object* arguments = nullptr;
    if (auto it = params.find("arguments"); !argumentsText && it != params.end() && !it->second.isNull()) {
        if (!it->second.isObject())
            return JSONRPCError(JSONRPCErrorCode::invalidParams, "arguments must be an object.");
        arguments = it->second.objectValue();
    }
    try {
        const MCPArguments read = argumentsText ? MCPArguments::fromText(std::string(*argumentsText))
                                  : arguments   ? MCPArguments(*arguments)
                                                : MCPArguments();
        const MCPBackend backend = backendProvider_->backend();
        JSONValue value = tool->second->call(read, backend);
        return JSONValue::object(
            {{"content", textContent(MCPWire::prettyText(value))}, {"structuredContent", value}, {"isError", false}});
    } catch (const MCPToolError& error) {
        return toolErrorResult(error.message());
    } catch (const DaxelError& error) {
        if (log_) log_("tool " + name + " failed: " + error.errorDescription());
        return toolErrorResult(error.errorDescription());
    } catch (const std::exception& error) {
        const std::string description = localizedDescription(error);
        if (log_) log_("tool " + name + " failed: " + description);
        return toolErrorResult(description);
    }
}

}  // namespace daxel
