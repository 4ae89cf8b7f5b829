#pragma once
// The user's choices for the writing voice: the "voice" section of the settings document.

#include <cstdint>
#include <set>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Voice/AppCategory.hpp"

namespace daxel {

/// Always made with all five values: the record has no defaults of its own (the settings store
/// writes those of a fresh document). Nothing is clamped here; the language services bound
/// `maxExemplars` where they use it.
struct VoiceSettings {
    bool learnsFromTyping{};
    bool writesInMyVoice{};
    std::set<AppCategory> excludedCategories;
    int64_t maxExemplars{};
    bool repairsOffStyleDrafts{};

    /// True when learning is on, the category is one whose text may be learned at all, and the
    /// user has not excluded it.
    bool learns(AppCategory category) const {
        return learnsFromTyping && !isNeverLearned(category) && !excludedCategories.contains(category);
    }

    bool operator==(const VoiceSettings&) const = default;
};
DAXEL_RECORD(VoiceSettings, learnsFromTyping, writesInMyVoice, excludedCategories, maxExemplars,
             repairsOffStyleDrafts)

}  // namespace daxel
