#include "DaxelAI/Providers/OpenAICompatible/OpenAIRequestBody.hpp"

#include <algorithm>

#include "DaxelAI/Providers/ReplyReading.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

OpenAIRequestBody::ResponseFormat OpenAIRequestBody::ResponseFormat::jsonSchema(const StructuredOutputSchema& schema) {
    return ResponseFormat{"json_schema", JSONSchemaFormat{schema.name, schema.description, schema.schema, true}};
}

OpenAIRequestBody::ResponseFormat OpenAIRequestBody::ResponseFormat::jsonObject() { return ResponseFormat{"json_object", std::nullopt}; }

OpenAIRequestBody::OpenAIRequestBody(const LLMRequest& request, std::optional<ResponseFormat> responseFormat, bool streaming,
                                     const std::optional<std::string>& extraSystem)
    : model(request.modelID),
      max_tokens(std::max<int64_t>(request.maxTokens, 1)),
      temperature(request.temperature),
      response_format(std::move(responseFormat)) {
    std::string system;
    for (const auto* part : {&request.system, &extraSystem})
        if (*part && !(*part)->empty()) system += (system.empty() ? "" : "\n\n") + **part;
    if (!system.empty()) messages.push_back({"system", std::move(system)});
    for (const auto& message : request.messages)
        messages.push_back({message.role == LLMRole::assistant ? "assistant" : "user", message.content});
    if (!request.stopSequences.empty()) stop = request.stopSequences;
    if (streaming) stream = true;
}

OpenAIResponse::OpenAIResponse(const JSONValue& json, std::string_view requestedModel) {
    const JSONValue* choices = json.find("choices");
    if (!choices || !choices->isArray() || choices->arrayValue()->empty())
        throw DaxelError::invalidModelOutput("The provider's response had no choices.");
    const JSONValue& choice = choices->arrayValue()->front();
    const JSONValue* message = choice.find("message");
    const JSONValue* refusal = message ? message->find("refusal") : nullptr;
    if (refusal && refusal->stringValue() && !refusal->stringValue()->empty()) {
        text = *refusal->stringValue();
        stopReason = LLMStopReason::refusal;
    } else {
        const JSONValue* content = message ? message->find("content") : nullptr;
        if (content && content->stringValue()) text = *content->stringValue();
        stopReason = OpenAIResponse::readStopReason(choice.find("finish_reason"));
    }
    const JSONValue* model = json.find("model");
    modelID = model && model->stringValue() ? *model->stringValue() : std::string(requestedModel);
    usage = OpenAIResponse::readUsage(json.find("usage"));
}

LLMStopReason OpenAIResponse::readStopReason(const JSONValue* finishReason) {
    const std::string* reason = finishReason ? finishReason->stringValue() : nullptr;
    if (!reason) return LLMStopReason::other;
    if (*reason == "stop") return LLMStopReason::endTurn;
    if (*reason == "length") return LLMStopReason::maxTokens;
    if (*reason == "content_filter") return LLMStopReason::refusal;
    if (*reason == "tool_calls" || *reason == "function_call") return LLMStopReason::toolUse;
    return LLMStopReason::other;
}

std::optional<LLMUsage> OpenAIResponse::readUsage(const JSONValue* value) {
    if (!value) return std::nullopt;
    const auto prompt = ReplyReading::integerMember(*value, "prompt_tokens");
    if (!prompt) return std::nullopt;
    return LLMUsage{*prompt, ReplyReading::integerMember(*value, "completion_tokens").value_or(0)};
}

}  // namespace daxel
