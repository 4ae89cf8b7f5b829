#include "DaxelAI/Providers/JSONOutputParser.hpp"

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::JSONOutputParser {

namespace {

std::optional<JSONValue> objectIn(std::string_view text) {
    try {
        JSONValue value = JSONValue::parse(text);
        if (value.isObject()) return value;
    } catch (const CodingError&) {
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> fencedBody(std::string_view text) {
    constexpr std::string_view fence = "```";
    const size_t open = text.find(fence);
    if (open == std::string_view::npos) return std::nullopt;
    const size_t lineEnd = text.find('\n', open + fence.size());
    if (lineEnd == std::string_view::npos) return std::nullopt;
    const size_t close = text.find(fence, lineEnd + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(lineEnd + 1, close - lineEnd - 1));
}

JSONValue parseObject(std::string_view text) {
    const std::string_view trimmed = Text::trimmingWhiteSpace(text);
    if (auto whole = objectIn(trimmed)) return *whole;
    if (auto fenced = fencedBody(trimmed))
        if (auto object = objectIn(*fenced)) return *object;
    const size_t first = trimmed.find('{');
    const size_t last = trimmed.rfind('}');
    if (first != std::string_view::npos && last != std::string_view::npos && first < last)
        if (auto object = objectIn(trimmed.substr(first, last - first + 1))) return *object;

    std::string detail = "Expected a JSON object but got ";
    if (trimmed.empty()) detail += "an empty reply";
    else detail += std::to_string(Text::graphemeCount(trimmed)) + " characters of non-JSON text";
    throw DaxelError::invalidModelOutput(detail + ".");
}

StructuredLLMResponse structuredResponse(LLMResponse reply) {
    if (reply.stopReason == LLMStopReason::refusal) throw DaxelError::invalidModelOutput("The model declined this request.");
    if (reply.stopReason == LLMStopReason::maxTokens)
        throw DaxelError::invalidModelOutput("The reply was cut off at the token limit before the JSON was complete.");
    return StructuredLLMResponse{parseObject(reply.text), std::move(reply.modelID), reply.usage};
}

}  // namespace daxel::JSONOutputParser
