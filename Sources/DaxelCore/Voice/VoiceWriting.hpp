#pragma once
// The contract through which the system asks for a message written in the user's own voice.

#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/TypedID.hpp"
#include "DaxelCore/Voice/StyleConformance.hpp"
#include "DaxelCore/Voice/VoiceSituation.hpp"

namespace daxel {

struct SourceRecord;

struct VoiceWriteRequest {
    std::string instruction;  ///< what the message should say; may be empty when rewriting
    std::optional<std::string> existingText;  ///< a draft to rewrite, keeping its meaning and facts
    VoiceSituation situation;
    std::optional<std::string> conversation;  ///< what is on screen now, newest text last
    std::optional<std::string> facts;         ///< facts from memory the message may use
    bool isSingleLine = false;                ///< the target field takes one line
};

struct VoiceDraft {
    std::string text;
    StyleConformance conformance;  ///< score 1 and no deviations when no voice was used
    bool repaired = false;         ///< the repair ran and scored strictly better
    std::optional<std::string> explanation;  ///< one sentence for the user; absent when no voice was used
    std::vector<TypedID<SourceRecord>> exemplarSourceIDs;
    bool usedVoice = false;
};

class VoiceWriting {
public:
    virtual ~VoiceWriting() = default;
    /// Blocks until the draft is written; throws the DaxelError of resolving the writing model,
    /// loading its prompt or the model call. A failed repair does not fail the call.
    virtual VoiceDraft write(const VoiceWriteRequest& request) = 0;
};

}  // namespace daxel
