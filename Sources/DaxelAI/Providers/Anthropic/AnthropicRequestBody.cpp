#include "DaxelAI/Providers/Anthropic/AnthropicRequestBody.hpp"

#include <algorithm>
#include <utility>

#include "DaxelAI/Transport/StructuredSchemaEncoding.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

namespace {

using Body = AnthropicRequestBody;

std::string_view roleWord(LLMRole role) { return role == LLMRole::assistant ? "assistant" : "user"; }

/// One text block; a long system text is marked for prompt caching.
std::optional<std::vector<Body::SystemBlock>> systemBlocks(const std::optional<std::string>& system) {
    if (!system || system->empty()) return std::nullopt;
    Body::SystemBlock block;
    block.text = *system;
    if (Text::graphemeCount(*system) >= Body::systemCachingThreshold) block.cache_control = Body::CacheControl{};
    return std::vector<Body::SystemBlock>{std::move(block)};
}

/// The wire object of one content block; none for an empty text block, which is not sent.
std::optional<JSONValue> blockJSON(const LLMContentBlock& block) {
    return std::visit(
        [](const auto& b) -> std::optional<JSONValue> {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, LLMContentBlock::Text>) {
                if (b.text.empty()) return std::nullopt;
                return JSONValue::object({{"type", "text"}, {"text", b.text}});
            } else if constexpr (std::is_same_v<B, LLMContentBlock::ToolUse>) {
                return JSONValue::object({{"type", "tool_use"}, {"id", b.id}, {"name", b.name}, {"input", b.input}});
            } else if constexpr (std::is_same_v<B, LLMContentBlock::ToolResult>) {
                auto object = JSONValue::object({{"type", "tool_result"}, {"tool_use_id", b.toolUseID}, {"content", b.content}});
                if (b.isError) (*object.mutableObject())["is_error"] = true;
                return object;
            } else {
                return b.json;  // kept from an earlier reply (thinking with its signature, ...)
            }
        },
        block.value);
}

}  // namespace

std::string_view anthropicEffortWord(LLMEffort effort) { return enumText(effort); }

AnthropicRequestBody::AnthropicRequestBody(const LLMRequest& request, const std::optional<StructuredOutputSchema>& schema,
                                           bool streaming)
    : model(request.modelID), max_tokens(std::max<int64_t>(request.maxTokens, 1)), system(systemBlocks(request.system)) {
    for (const auto& message : request.messages)
        messages.push_back(Message{std::string(roleWord(message.role)), MessageContent{message.content}});
    if (!request.stopSequences.empty()) stop_sequences = request.stopSequences;
    if (request.effort || schema) {
        OutputConfig config;
        if (request.effort) config.effort = std::string(anthropicEffortWord(*request.effort));
        if (schema) config.format = OutputFormat{"json_schema", schema->schema};
        output_config = std::move(config);
    }
    if (streaming) stream = true;
}

AnthropicRequestBody::AnthropicRequestBody(const LLMToolRequest& request, bool streaming, bool bindingControls,
                                           bool automaticCaching)
    : model(request.modelID), max_tokens(std::max<int64_t>(request.maxTokens, 1)), system(systemBlocks(request.system)) {
    for (const auto& message : request.messages) {
        std::vector<JSONValue> blocks;
        for (const auto& block : message.content)
            if (auto json = blockJSON(block)) blocks.push_back(std::move(*json));
        if (!blocks.empty()) messages.push_back(Message{std::string(roleWord(message.role)), MessageContent{std::move(blocks)}});
    }
    if (!request.tools.empty()) {
        tools.emplace();
        for (const auto& tool : request.tools)
            tools->push_back(Tool{tool.name, tool.description, tool.inputSchema,
                                  tool.strict ? std::optional<bool>(true) : std::nullopt});
    }
    if (request.effort) output_config = OutputConfig{std::string(anthropicEffortWord(*request.effort)), std::nullopt};
    if (streaming) stream = true;
    if (bindingControls)
        thinking = JSONValue::object(
            {{"type", "adaptive"}, {"block_binding", JSONValue::object({{"prefix_mismatch_behavior", "drop_block"}})}});
    if (automaticCaching) cache_control = CacheControl{};
}

std::vector<std::string> AnthropicRequestBody::betas() const {
    std::vector<std::string> names;
    if (fallbacks) names.emplace_back(serverSideFallbackBeta);
    if (thinking && thinking->find("block_binding")) names.emplace_back(thinkingBindingBeta);
    return names;
}

JSONValue daxelEncode(const AnthropicRequestBody::MessageContent& v, CodingContext& c) {
    if (const auto* text = std::get_if<std::string>(&v.value)) return JSONValue(*text);
    return encodeValue(std::get<std::vector<JSONValue>>(v.value), c);
}

AnthropicRequestBody::MessageContent daxelDecode(CodingTag<AnthropicRequestBody::MessageContent>, const JSONValue& j,
                                                 CodingContext& c) {
    if (const auto* text = j.stringValue()) return {*text};
    return {decodeValue<std::vector<JSONValue>>(j, c)};
}

namespace AnthropicBodyEncoding {

std::string encode(const AnthropicRequestBody& body) {
    // Every schema is swapped for a unique placeholder string, the body is written sorted, and
    // each placeholder is then replaced by its schema in the schema writer's order.
    AnthropicRequestBody working = body;
    std::vector<std::pair<std::string, JSONValue>> slots;
    const auto takeSlot = [&slots](JSONValue& schema) {
        std::string placeholder = "daxel-structured-schema-" + UUID::make().uuidString();
        slots.emplace_back(placeholder, std::exchange(schema, JSONValue(placeholder)));
    };
    if (working.output_config && working.output_config->format) takeSlot(working.output_config->format->schema);
    if (working.tools)
        for (auto& tool : *working.tools) takeSlot(tool.input_schema);

    std::string bytes = encodeToJSON(working).compact();
    for (const auto& [placeholder, schema] : slots) {
        const std::string quoted = JSONValue(placeholder).compact();
        const std::size_t at = bytes.find(quoted);
        if (at == std::string::npos || bytes.find(quoted, at + quoted.size()) != std::string::npos)
            throw DaxelError::invalidInput("Could not place a JSON schema in the request.");
        std::string written;
        StructuredSchemaEncoding::write(schema, std::nullopt, written);
        bytes.replace(at, quoted.size(), written);
    }
    return bytes;
}

}  // namespace AnthropicBodyEncoding

}  // namespace daxel
