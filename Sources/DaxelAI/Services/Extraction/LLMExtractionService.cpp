#include "DaxelAI/Services/Extraction/LLMExtractionService.hpp"

#include <algorithm>

#include "DaxelAI/Services/Extraction/ExtractionPrompt.hpp"
#include "DaxelAI/Services/Extraction/ExtractionSchema.hpp"
#include "DaxelAI/Services/Extraction/ExtractionValidator.hpp"

namespace daxel {

LLMExtractionService::LLMExtractionService(std::shared_ptr<LLMProviderSource> providers, int64_t maxCharactersPerSource,
                                           Confidence confidenceFloor, int64_t maxTokens, PromptReader prompts)
    : providers_(std::move(providers)),
      maxCharactersPerSource_(maxCharactersPerSource),
      confidenceFloor_(confidenceFloor),
      maxTokens_(maxTokens),
      prompts_(std::move(prompts)) {}

ExtractionResult LLMExtractionService::extract(const std::vector<SourceRecord>& batch,
                                               const ExtractionContext& context, std::stop_token token) {
    ExtractionResult result;
    result.extractorVersion = std::string(extractorVersion);
    if (batch.empty()) return result;

    const ResolvedLLM resolved = providers_->resolve(LLMPurpose::extraction);
    LLMRequest request;
    request.purpose = LLMPurpose::extraction;
    request.modelID = resolved.modelID;
    request.system = prompts_(DaxelAIModule::Prompt::extractionSystem);
    request.messages = {LLMMessage::user(ExtractionPrompt::userMessage(
        batch, context, static_cast<std::size_t>(std::max<int64_t>(maxCharactersPerSource_, 0)), maxKnownNodes))};
    request.maxTokens = maxTokens_;
    request.effort = LLMEffort::low;
    for (const auto& record : batch) request.includedSourceIDs.push_back(record.id);

    const StructuredLLMResponse response =
        resolved.provider->completeStructured(request, ExtractionSchema::definition(), token);
    const ExtractionValidator validator(batch, context, confidenceFloor_, TimeZone::current());
    auto output = validator.validate(response.value);
    result.entities = std::move(output.entities);
    result.relationships = std::move(output.relationships);
    result.memories = std::move(output.memories);
    result.rejected = std::move(output.rejected);
    result.modelID = response.modelID;
    return result;
}

}  // namespace daxel
