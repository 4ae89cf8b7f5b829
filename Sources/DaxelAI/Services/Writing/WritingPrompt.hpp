#pragma once
// The user message of one writing request, from the request, the style profile found for it and
// the background notes gathered for it, and the check of a request before any model call. Pure:
// the same inputs give the same text.

#include <cstdint>
#include <optional>
#include <string>

#include "DaxelAI/Services/Recall/EvidenceCatalog.hpp"
#include "DaxelCore/Models/Writing/WritingRequest.hpp"
#include "DaxelCore/Voice/StyleProfile.hpp"

namespace daxel {

struct WritingPrompt {
    WritingRequest request;
    std::optional<StyleProfile> profile;
    std::optional<EvidenceCatalog> background;
    int64_t maxInputCharacters = 12000;
    int64_t maxConversationCharacters = 12000;

    /// Throws DaxelError::invalidInput with the sentence the user sees when the request lacks
    /// what its task needs.
    static void validate(const WritingRequest& request);
    /// The one-sentence description of the task.
    static std::string taskDescription(const WritingTask& task);
    /// The value in 0...1 with two decimals and a full stop ("0.35"), whatever the locale.
    static std::string twoDecimals(double value);
    /// "very casual" ... "very formal".
    static std::string_view formalityLabel(double value);

    /// `structured`: the reply comes through "record_draft"; otherwise it is plain text.
    std::string userMessage(bool structured) const;

private:
    std::string styleSection() const;
    std::string contextSection() const;
};

}  // namespace daxel
