#pragma once
// Writes one short message the way the user would have written it: the voice context of the
// situation goes into the request, the reply is cleaned and scored against the user's habits,
// and a draft that breaks them badly enough goes back to the model once for a repair, kept only
// when it scores strictly better.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelAI/Services/Voice/VoiceContext.hpp"
#include "DaxelCore/Voice/VoiceWriting.hpp"

namespace daxel {

class VoiceWriter final : public VoiceWriting {
public:
    static constexpr int64_t maxTokens = 1500;
    /// What stands in for the voice block when there is no usable voice.
    static constexpr std::string_view noSamplesText =
        "No samples of the user's writing are available yet. Write plainly, briefly and casually, the way a "
        "normal person types a message; avoid assistant phrasing.";

    /// A text as it came back from polishing: the text kept, its score, whether it was repaired.
    struct Polished {
        std::string text;
        StyleConformance conformance;
        bool repaired = false;
    };

    VoiceWriter(std::shared_ptr<LLMProviderSource> providers, std::shared_ptr<VoiceProviding> voice,
                VoiceService::Settings settings, PromptReader prompts = bundledPrompts());

    /// Throws what resolving the writing model, reading the prompt or the first model call
    /// throws; a failed repair never fails the call.
    VoiceDraft write(const VoiceWriteRequest& request) override;

    /// Scores an already written text against the context and repairs it once when the user
    /// allows it and it needs it; reads only `isSingleLine` of the request. Never fails.
    Polished polish(const std::string& text, const VoiceContext& context, const VoiceWriteRequest& request,
                    const ResolvedLLM& resolved) const;

    static std::string userMessage(const VoiceWriteRequest& request, const std::optional<VoiceContext>& context);
    static std::string situationLine(const VoiceSituation& situation);
    /// The reply without fences, a leading label and wrapping quotes; on one line when asked.
    static std::string clean(std::string_view reply, bool singleLine);

private:
    Polished repaired(std::string text, StyleConformance conformance, const VoiceContext& context, bool singleLine,
                      const ResolvedLLM& resolved) const;
    LLMRequest request(const ResolvedLLM& resolved, std::string system, std::string message,
                       std::vector<TypedID<SourceRecord>> sources) const;

    std::shared_ptr<LLMProviderSource> providers_;
    std::shared_ptr<VoiceProviding> voice_;
    VoiceService::Settings settings_;
    PromptReader prompts_;
};

}  // namespace daxel
