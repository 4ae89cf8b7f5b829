#include "DaxelAI/Providers/Anthropic/AnthropicResponse.hpp"

#include "DaxelAI/Providers/ReplyReading.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

LLMStopReason anthropicStopReason(const JSONValue* word) {
    const std::string* text = word ? word->stringValue() : nullptr;
    if (!text) return LLMStopReason::other;
    return parseEnum<LLMStopReason>(*text).value_or(LLMStopReason::other);
}

std::optional<LLMUsage> AnthropicResponse::readUsage(const JSONValue* value) {
    if (!value) return std::nullopt;
    const auto counter = [value](std::string_view key) { return ReplyReading::integerMember(*value, key).value_or(0); };
    const int64_t input = ReplyReading::saturatingSum(
        ReplyReading::saturatingSum(counter("input_tokens"), counter("cache_read_input_tokens")), counter("cache_creation_input_tokens"));
    return LLMUsage{input, counter("output_tokens")};
}

AnthropicResponse::AnthropicResponse(const JSONValue& json, std::string_view requestedModel) {
    const JSONValue* content = json.find("content");
    if (!content || !content->isArray()) throw DaxelError::invalidModelOutput("Anthropic response had no content array.");
    for (const auto& block : *content->arrayValue()) {
        const std::string* type = ReplyReading::stringMember(&block, "type");
        const std::string* piece = ReplyReading::stringMember(&block, "text");
        if (type && *type == "text" && piece) text += *piece;
    }
    const std::string* model = ReplyReading::stringMember(&json, "model");
    modelID = model ? *model : std::string(requestedModel);
    stopReason = anthropicStopReason(json.find("stop_reason"));
    usage = AnthropicResponse::readUsage(json.find("usage"));
}

}  // namespace daxel
