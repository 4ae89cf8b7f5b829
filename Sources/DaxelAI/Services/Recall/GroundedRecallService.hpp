#pragma once
// Answers a question about the user's memory from numbered evidence only: the model sees the
// catalog of retrieved items and must cite them as [n]; markers that point to nothing are
// removed, an answer that cites nothing is not taken as answered, and every citation comes from
// the catalog. When no model can answer, the retrieved items come back as a retrieval-only
// answer with the reason.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelAI/Services/Recall/EvidenceCatalog.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/RecallService.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"

namespace daxel {

class GroundedRecallService final : public RetrievedEvidenceRecallService {
public:
    /// The capture section of the current settings; may be called from any thread.
    using CaptureSettingsReader = std::function<CaptureSettings()>;

    static constexpr int64_t maxTokens = 8000;
    static constexpr std::string_view nothingFound = "I couldn't find anything in your memory about that.";
    static constexpr std::string_view notInMemory = "I couldn't find that in your memory.";
    static constexpr std::string_view noGroundedAnswer =
        "I found related items but couldn't form a grounded answer. See the sources below.";

    /// "record_answer", built once.
    static const StructuredOutputSchema& schema();

    GroundedRecallService(std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<SourceRecordStore> sources,
                          std::shared_ptr<LLMProviderSource> providers, std::shared_ptr<const WallClock> clock,
                          int64_t maxCharactersPerItem, CaptureSettingsReader captureSettings,
                          PromptReader prompts = bundledPrompts());

    /// Retrieves (at most max(maxEvidenceItems, 1) items) and answers. A blank question fails
    /// with invalidInput; the retriever's failures pass on.
    RecallAnswer answer(const RecallQuery& query, std::stop_token token) override;
    /// Answers from the first max(maxEvidenceItems, 1) retrieved items. Provider and gate
    /// failures and unusable replies degrade to a retrieval-only answer; a missing prompt,
    /// cancellation and every other failure pass on.
    RecallAnswer answer(const RecallQuery& query, const RetrievalResult& retrieved, std::stop_token token) override;

private:
    RecallAnswer answered(RecallStatus status, std::string text, std::vector<RetrievedItem> items,
                          std::optional<RecallDegradation> degradation) const;
    std::string userMessage(const std::string& question, const EvidenceCatalog& catalog) const;
    RecallAnswer grounded(const StructuredLLMResponse& reply, const EvidenceCatalog& catalog) const;

    std::shared_ptr<HybridRetriever> retriever_;
    std::shared_ptr<SourceRecordStore> sources_;
    std::shared_ptr<LLMProviderSource> providers_;
    std::shared_ptr<const WallClock> clock_;
    int64_t maxCharactersPerItem_;
    CaptureSettingsReader captureSettings_;
    PromptReader prompts_;
};

}  // namespace daxel
