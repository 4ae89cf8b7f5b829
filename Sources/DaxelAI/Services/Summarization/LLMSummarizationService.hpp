#pragma once
// The short summary of one entity of the memory graph, written by a model from the active
// memories about it and the source records offered, with the model's quotes that are found in
// those records and the memories' own evidence.

#include <cstdint>
#include <memory>
#include <string_view>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelCore/Protocols/SummarizationService.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"

namespace daxel {

class LLMSummarizationService final : public SummarizationService {
public:
    static constexpr std::string_view producer = "summarizer/v1";
    static constexpr int64_t maxTokens = 4000;

    /// "record_summary", built once.
    static const StructuredOutputSchema& schema();

    /// The application's: 40 memories, 1500 characters per source.
    explicit LLMSummarizationService(std::shared_ptr<LLMProviderSource> providers,
                                     std::shared_ptr<const WallClock> clock, int64_t maxMemories = 40,
                                     int64_t maxCharactersPerSource = 1500, PromptReader prompts = bundledPrompts());

    /// Fails with invalidInput when there is neither an active memory nor a source, and with
    /// invalidModelOutput("The summary was empty.") for a blank or redacted summary; provider,
    /// gate and prompt failures pass on.
    NodeSummary summarize(const Node& node, const std::vector<Memory>& memories,
                          const std::vector<SourceRecord>& evidence, std::stop_token token) override;

private:
    std::string userMessage(const Node& node, const std::vector<Memory>& memories,
                            const std::vector<SourceRecord>& evidence) const;

    std::shared_ptr<LLMProviderSource> providers_;
    std::shared_ptr<const WallClock> clock_;
    int64_t maxMemories_;
    int64_t maxCharactersPerSource_;
    PromptReader prompts_;
};

}  // namespace daxel
