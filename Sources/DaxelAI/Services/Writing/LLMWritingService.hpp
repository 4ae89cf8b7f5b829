#pragma once
// Writes text for the user from one writing request: rewrites, tones, formality, shorter or
// clearer text, free instructions, replies, conversation summaries and follow-up suggestions,
// shaped by the user's style profile and, when asked, by a few background items from memory.
// `draft` answers through "record_draft"; `stream` hands the plain reply on as it comes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelAI/Services/Recall/EvidenceCatalog.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/StyleProfileStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Protocols/WritingService.hpp"

namespace daxel {

class LLMWritingService final : public WritingService {
public:
    static constexpr int64_t maxTokens = 8000;
    static constexpr int64_t maxTextCharacters = 12000;

    using CaptureSettingsReader = std::function<CaptureSettings()>;

    /// "record_draft", built once.
    static const StructuredOutputSchema& schema();

    /// The application's: the memory store for profiles and sources, the retrieval engine, five
    /// background items, and the settings store's capture section. A missing store, retriever
    /// or reader switches off only the step that needs it.
    LLMWritingService(std::shared_ptr<LLMProviderSource> providers, std::shared_ptr<StyleProfileStore> styleProfiles,
                      std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<SourceRecordStore> sources,
                      std::shared_ptr<const WallClock> clock, int64_t backgroundItems = 5,
                      CaptureSettingsReader captureSettings = {}, PromptReader prompts = bundledPrompts());

    /// Invalid requests fail before any model call; the text is never empty; alternatives only
    /// for follow-up suggestions; citations only of background items that were sent.
    WritingDraft draft(const WritingRequest& request, std::stop_token token) override;
    /// Returns at once; the work runs in a task of its own, stopped when the consumer leaves.
    AsyncStream<std::string> stream(const WritingRequest& request) override;

    /// Trimmed, without one pair of wrapping straight and then one of curly double quotes.
    static std::string clean(std::string_view text);

private:
    struct Prepared {
        ResolvedLLM resolved;
        LLMRequest request;
        std::optional<StyleProfile> profile;
        std::optional<EvidenceCatalog> background;
    };
    Prepared prepare(const WritingRequest& request, bool structured, std::stop_token token) const;
    std::optional<StyleProfile> styleProfile(const WritingRequest& request) const;
    std::optional<EvidenceCatalog> backgroundEvidence(const WritingRequest& request,
                                                      const std::optional<CaptureSettings>& exclusions,
                                                      std::stop_token token) const;

    std::shared_ptr<LLMProviderSource> providers_;
    std::shared_ptr<StyleProfileStore> styleProfiles_;
    std::shared_ptr<HybridRetriever> retriever_;
    std::shared_ptr<SourceRecordStore> sources_;
    std::shared_ptr<const WallClock> clock_;
    int64_t backgroundItems_;
    CaptureSettingsReader captureSettings_;
    PromptReader prompts_;
};

}  // namespace daxel
