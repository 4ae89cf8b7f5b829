#pragma once
// The ingest pipeline's extraction: one model call per batch of source records, asking for
// "record_extraction" and returning what the validator accepts, with the rejected candidates.

#include <cstdint>
#include <memory>
#include <string_view>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelCore/Protocols/ExtractionService.hpp"

namespace daxel {

class LLMExtractionService final : public ExtractionService {
public:
    static constexpr std::string_view extractorVersion = "extractor/v1";
    /// The most known entities the user message lists.
    static constexpr std::size_t maxKnownNodes = 60;

    /// The application's: 6000 characters per source, the extraction floor, 16000 tokens.
    explicit LLMExtractionService(std::shared_ptr<LLMProviderSource> providers, int64_t maxCharactersPerSource = 6000,
                                  Confidence confidenceFloor = Confidence::extractionFloor, int64_t maxTokens = 16000,
                                  PromptReader prompts = bundledPrompts());

    /// An empty batch gives the empty result at once. Provider, gate and prompt failures pass on
    /// unchanged; an answer that is not a JSON object fails with invalidModelOutput.
    ExtractionResult extract(const std::vector<SourceRecord>& batch, const ExtractionContext& context,
                             std::stop_token token) override;

private:
    std::shared_ptr<LLMProviderSource> providers_;
    int64_t maxCharactersPerSource_;
    Confidence confidenceFloor_;
    int64_t maxTokens_;
    PromptReader prompts_;
};

}  // namespace daxel
