#pragma once
// What a message in the user's voice is written for, and which of the user's samples describe
// their writing in that situation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Voice/AppCategory.hpp"
#include "DaxelCore/Voice/AuthoredSample.hpp"

namespace daxel {

/// Where the message goes and what it is about.
struct VoiceSituation {
    std::optional<WritingRegister> register_;  ///< none where the user does not write to people
    std::optional<AppCategory> category;
    std::optional<std::string> audience;  ///< as the classifier names it
    std::optional<std::string> appBundleID;
    std::optional<std::string> host;  ///< lower case
    std::string topicText;            ///< its words steer the choice of exemplars
    std::optional<int64_t> targetWords;
    Date now;

    /// The situation of the focused field: category, register and audience from the
    /// application, its window title and the page's host; no target length.
    static VoiceSituation forField(const AppIdentity& app, const std::optional<std::string>& windowTitle,
                                   const std::optional<std::string>& url, std::string topicText, Date now);

    bool operator==(const VoiceSituation&) const = default;
};
DAXEL_HASHABLE(VoiceSituation, register_, category, audience, appBundleID, host, topicText, targetWords, now)

/// How narrow the chosen samples are; the raw value is the case name.
enum class VoiceScopeLevel { audience, register_, everything };
DAXEL_ENUM(VoiceScopeLevel, (audience, "audience"), (register_, "register"), (everything, "everything"))

/// The samples that describe the user's writing in a situation, with a label for prompts.
struct VoiceScope {
    using Level = VoiceScopeLevel;

    Level level = Level::everything;
    std::vector<AuthoredSample> samples;  ///< in the order given to `select`
    std::string label;                    ///< "your messages to Anna", "chat messages", ...

    /// The included samples to the situation's audience when there are 12 or more, else those of
    /// its register when there are 12 or more, else all included samples.
    static VoiceScope select(const std::vector<AuthoredSample>& samples, const VoiceSituation& situation);
};

}  // namespace daxel
