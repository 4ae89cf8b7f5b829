#include "DaxelAI/Providers/Anthropic/AnthropicStreamAccumulator.hpp"

#include "DaxelAI/Providers/Anthropic/AnthropicResponse.hpp"
#include "DaxelAI/Providers/ProviderErrorMapping.hpp"
#include "DaxelAI/Providers/ReplyReading.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

/// An event's JSON object and its type: the "type" member, else the event's name.
struct TypedEvent {
    JSONValue json;
    std::string type;
};

std::optional<TypedEvent> typed(const ServerSentEvent& event) {
    auto json = ReplyReading::parsed(event.data);
    if (!json) return std::nullopt;
    TypedEvent typedEvent{std::move(*json), {}};
    if (const JSONValue* type = typedEvent.json.find("type"); type && type->stringValue()) {
        typedEvent.type = *type->stringValue();
    } else if (event.event) {
        typedEvent.type = *event.event;
    } else {
        return std::nullopt;
    }
    return typedEvent;
}

using ReplyReading::member;
using ReplyReading::stringMember;

/// A "stop_reason" word in the event's "delta", if there is one.
std::optional<LLMStopReason> deltaStopReason(const JSONValue& json) {
    const JSONValue* word = member(json.find("delta"), "stop_reason");
    if (!word || !word->stringValue()) return std::nullopt;
    return anthropicStopReason(word);
}

std::string stringMemberOrEmpty(const JSONValue* object, std::string_view key) {
    const std::string* value = stringMember(object, key);
    return value ? *value : std::string();
}

/// The error an "error" event reports: overloaded and API errors are temporary.
[[noreturn]] void throwStreamError(const JSONValue& json, std::string_view provider) {
    const JSONValue* error = json.find("error");
    const std::string* kindText = stringMember(error, "type");
    const std::string kind = kindText ? *kindText : "error";
    const std::string* message = stringMember(error, "message");
    const std::string text =
        ProviderErrorMapping::redacted(message ? *message : "stream error").value_or("the message could not be shown");
    const std::string description = kind + ": " + text;
    if (kind == "overloaded_error" || kind == "api_error")
        throw DaxelError::providerUnavailable(std::string(provider), description);
    throw DaxelError::providerRejected(std::string(provider), 200, description);
}

/// The input of a finished tool call: always an object.
JSONValue toolInput(std::string_view json) {
    const std::string_view trimmed = Text::trimmingWhiteSpace(json);
    if (trimmed.empty()) return JSONValue::emptyObject();
    auto value = ReplyReading::parsed(trimmed);
    if (value && value->isObject()) return std::move(*value);
    return JSONValue::emptyObject();
}

bool isFallbackMarker(const LLMContentBlock& block) {
    const auto* opaque = std::get_if<LLMContentBlock::Opaque>(&block.value);
    const std::string* type = opaque ? stringMember(&opaque->json, "type") : nullptr;
    return type && *type == "fallback";
}

}  // namespace

// MARK: - Text replies

std::optional<std::string> AnthropicStreamAccumulator::consume(const ServerSentEvent& event, std::string_view provider) {
    auto typedEvent = typed(event);
    if (!typedEvent) return std::nullopt;
    const JSONValue& json = typedEvent->json;
    const std::string& type = typedEvent->type;

    if (type == "message_start") {
        const JSONValue* message = json.find("message");
        if (const std::string* model = stringMember(message, "model")) modelID = *model;
        if (const JSONValue* usage = member(message, "usage")) {
            const LLMUsage read = *AnthropicResponse::readUsage(usage);
            inputTokens = read.inputTokens;
            outputTokens = read.outputTokens;
            sawUsage = true;
        }
    } else if (type == "content_block_delta") {
        const JSONValue* delta = json.find("delta");
        const std::string* deltaType = stringMember(delta, "type");
        const std::string* piece = stringMember(delta, "text");
        if (deltaType && *deltaType == "text_delta" && piece) {
            ReplyReading::checkLength(text.size(), piece->size(), ReplyReading::maxReplyTextBytes, provider);
            text += *piece;
            return *piece;
        }
    } else if (type == "message_delta") {
        if (auto reason = deltaStopReason(json)) stopReason = *reason;
        if (const JSONValue* usage = json.find("usage"))
            if (auto output = ReplyReading::integerMember(*usage, "output_tokens")) {
                outputTokens = *output;
                sawUsage = true;
            }
    } else if (type == "message_stop") {
        isFinished = true;
    } else if (type == "error") {
        throwStreamError(json, provider);
    }
    return std::nullopt;
}

LLMResponse AnthropicStreamAccumulator::response() const {
    return LLMResponse{text, modelID, stopReason, sawUsage ? std::optional<LLMUsage>(LLMUsage{inputTokens, outputTokens}) : std::nullopt};
}

// MARK: - Usage

void AnthropicUsageTally::absorb(const JSONValue* value) {
    if (!value) return;
    std::optional<int64_t> sum;
    for (const std::string_view key : {"input_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"})
        if (auto counter = ReplyReading::integerMember(*value, key)) sum = ReplyReading::saturatingSum(sum.value_or(0), *counter);
    if (sum) {
        input = *sum;
        seen = true;
    }
    if (auto counter = ReplyReading::integerMember(*value, "output_tokens")) {
        output = *counter;
        seen = true;
    }
}

// MARK: - Tool-use replies

std::vector<LLMToolStreamEvent> AnthropicToolStreamAccumulator::consume(const ServerSentEvent& event, std::string_view provider) {
    std::vector<LLMToolStreamEvent> events;
    auto typedEvent = typed(event);
    if (!typedEvent) return events;
    const JSONValue& json = typedEvent->json;
    const std::string& type = typedEvent->type;
    const auto index = ReplyReading::integerMember(json, "index");

    if (type == "message_start") {
        if (const JSONValue* message = json.find("message")) {
            if (const std::string* model = stringMember(message, "model")) modelID = *model;
            usage.absorb(message->find("usage"));
        }
    } else if (type == "content_block_start") {
        const JSONValue* block = json.find("content_block");
        if (!index || !block) return events;
        if (!blocks.contains(*index)) order.push_back(*index);
        const std::string* blockType = stringMember(block, "type");
        Pending pending;
        if (blockType && *blockType == "text") {
            std::string text = stringMemberOrEmpty(block, "text");
            received(text.size(), provider);
            if (!text.empty()) events.push_back(LLMToolStreamEvent::textDelta(text));
            pending.value = Pending::Text{std::move(text)};
        } else if (blockType && *blockType == "tool_use") {
            const std::string* id = stringMember(block, "id");
            Pending::ToolUse use{id ? *id : "toolu_" + std::to_string(*index), stringMemberOrEmpty(block, "name"), {}};
            events.push_back(LLMToolStreamEvent::toolUseStarted(use.id, use.name));
            pending.value = std::move(use);
        } else if (blockType && *blockType == "thinking") {
            Pending::Thinking thinking{stringMemberOrEmpty(block, "thinking"), stringMemberOrEmpty(block, "signature"), {}};
            received(thinking.thinking.size() + thinking.signature.size(), provider);
            if (const auto* members = block->objectValue())
                for (const auto& [key, value] : *members)
                    if (key != "thinking" && key != "signature") thinking.extra.emplace(key, value);
            pending.value = std::move(thinking);
        } else {
            pending.value = Pending::Opaque{*block};
        }
        blocks.insert_or_assign(*index, std::move(pending));
    } else if (type == "content_block_delta") {
        const JSONValue* delta = json.find("delta");
        const auto entry = index ? blocks.find(*index) : blocks.end();
        if (!delta || entry == blocks.end()) return events;
        const std::string deltaType = stringMemberOrEmpty(delta, "type");
        auto& value = entry->second.value;
        if (auto* text = std::get_if<Pending::Text>(&value); text && deltaType == "text_delta") {
            const std::string piece = stringMemberOrEmpty(delta, "text");
            received(piece.size(), provider);
            text->text += piece;
            if (!piece.empty()) events.push_back(LLMToolStreamEvent::textDelta(piece));
        } else if (auto* use = std::get_if<Pending::ToolUse>(&value); use && deltaType == "input_json_delta") {
            const std::string piece = stringMemberOrEmpty(delta, "partial_json");
            ReplyReading::checkLength(use->json.size(), piece.size(), ReplyReading::maxToolInputBytes, provider);
            received(piece.size(), provider);
            use->json += piece;
        } else if (auto* thinking = std::get_if<Pending::Thinking>(&value)) {
            const std::string piece = stringMemberOrEmpty(delta, deltaType == "signature_delta" ? "signature" : "thinking");
            if (deltaType == "thinking_delta" || deltaType == "signature_delta") received(piece.size(), provider);
            if (deltaType == "thinking_delta") thinking->thinking += piece;
            if (deltaType == "signature_delta") thinking->signature += piece;
        }
    } else if (type == "content_block_stop") {
        if (!index) return events;
        if (auto block = completed(*index))
            if (auto* use = std::get_if<LLMContentBlock::ToolUse>(&block->value))
                events.push_back(LLMToolStreamEvent::toolUseReady(use->id, use->name, use->input));
    } else if (type == "message_delta") {
        if (auto reason = deltaStopReason(json)) stopReason = *reason;
        usage.absorb(json.find("usage"));
    } else if (type == "message_stop") {
        isFinished = true;
    } else if (type == "error") {
        throwStreamError(json, provider);
    }
    return events;
}

void AnthropicToolStreamAccumulator::received(size_t bytes, std::string_view provider) {
    ReplyReading::checkLength(receivedBytes, bytes, ReplyReading::maxReplyTextBytes, provider);
    receivedBytes += bytes;
}

std::optional<LLMContentBlock> AnthropicToolStreamAccumulator::completed(int64_t index) const {
    const auto entry = blocks.find(index);
    if (entry == blocks.end()) return std::nullopt;
    return std::visit(
        [](const auto& pending) -> LLMContentBlock {
            using P = std::decay_t<decltype(pending)>;
            if constexpr (std::is_same_v<P, Pending::Text>) {
                return LLMContentBlock::text(pending.text);
            } else if constexpr (std::is_same_v<P, Pending::ToolUse>) {
                return LLMContentBlock::toolUse(pending.id, pending.name, toolInput(pending.json));
            } else if constexpr (std::is_same_v<P, Pending::Thinking>) {
                JSONValue::Object object = pending.extra;
                object.insert_or_assign("type", JSONValue("thinking"));
                object.insert_or_assign("thinking", JSONValue(pending.thinking));
                object.insert_or_assign("signature", JSONValue(pending.signature));
                return LLMContentBlock::opaque(JSONValue(std::move(object)));
            } else {
                return LLMContentBlock::opaque(pending.block);
            }
        },
        entry->second.value);
}

std::vector<LLMContentBlock> AnthropicToolStreamAccumulator::replayable(std::vector<LLMContentBlock> blocks) {
    std::size_t marker = blocks.size();
    for (std::size_t i = blocks.size(); i-- > 0;)
        if (isFallbackMarker(blocks[i])) {
            marker = i;
            break;
        }
    if (marker == blocks.size()) return blocks;
    std::vector<LLMContentBlock> kept;
    for (std::size_t i = 0; i < marker; ++i)
        if (std::holds_alternative<LLMContentBlock::Text>(blocks[i].value)) kept.push_back(std::move(blocks[i]));
    for (std::size_t i = marker + 1; i < blocks.size(); ++i) kept.push_back(std::move(blocks[i]));
    return kept;
}

LLMToolResponse AnthropicToolStreamAccumulator::response() const {
    std::vector<LLMContentBlock> content;
    for (const int64_t index : order)
        if (auto block = completed(index)) content.push_back(std::move(*block));
    return LLMToolResponse{replayable(std::move(content)), modelID, stopReason,
                           usage.seen ? std::optional<LLMUsage>(LLMUsage{usage.input, usage.output}) : std::nullopt};
}

}  // namespace daxel
