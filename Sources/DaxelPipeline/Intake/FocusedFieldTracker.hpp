#pragma once
// One open draft per capture context of the text typed into a focused field: grown while the
// typing continues, handed back as finished when the field is cleared or refilled with other
// text, another context is captured, or the draft has been idle too long.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelPipeline/Intake/ContextKey.hpp"

namespace daxel {

struct FocusedFieldDraft {
    /// Trimmed of white space and line breaks.
    std::string text;
    /// The latest observation that carried the text.
    CaptureObservation observation;
    Date firstSeenAt;
    Date lastSeenAt;
    bool operator==(const FocusedFieldDraft&) const = default;
};

struct FocusedFieldTracker {
    std::unordered_map<ContextKey, FocusedFieldDraft> drafts;
    /// Fewest characters a focused-field text needs to be a draft.
    int64_t minimumCharacters = 20;
    /// Idle seconds after which a draft is finished at the next observation.
    double idleCommit = 600;

    /// The drafts this observation finishes, oldest first.
    std::vector<FocusedFieldDraft> observe(const CaptureObservation& observation, const ContextKey& key);
    /// Finishes every draft of another context, and the draft of `key` when it is idle.
    std::vector<FocusedFieldDraft> finishOtherContexts(const ContextKey& key, Date now);
    /// Finishes every open draft, oldest first.
    std::vector<FocusedFieldDraft> finishAll();

    /// True when one normalised text begins with the other, or their word sets overlap by at
    /// least half.
    static bool isContinuation(std::string_view oldText, std::string_view newText);
};

}  // namespace daxel
