#pragma once
// What one Anthropic provider learns while it talks to the server, shared by all its copies: how
// its key is sent, its workspace, and the optional request features the server refused. Each
// fact moves only forward. Every operation is one step under the state's own lock, which is
// never held across anything else; the two test-and-set steps (storing the style that worked
// together with whether to report it, and claiming the one workspace listing) are single steps
// so concurrent requests cannot interleave inside them.

#include <mutex>
#include <optional>
#include <string>

#include "DaxelCore/Models/Settings/AISettings.hpp"

namespace daxel {

class AnthropicSessionState {
public:
    /// The request features that are still sent.
    struct Features {
        bool fallbacksDisabled = false;
        bool bindingControlsDisabled = false;
        bool automaticCachingDisabled = false;
        bool operator==(const Features&) const = default;
    };

    /// `workspaceID` is kept trimmed of white space, and only when something is left. A given
    /// style counts as reported already: a configured style is never reported back.
    AnthropicSessionState(std::optional<AnthropicAuthStyle> authStyle, const std::optional<std::string>& workspaceID);
    AnthropicSessionState(const AnthropicSessionState&) = delete;
    AnthropicSessionState& operator=(const AnthropicSessionState&) = delete;

    std::optional<AnthropicAuthStyle> authStyle() const;
    bool reportedStyle() const;
    /// After an accepted request: stores the style that worked; true when it is the first time
    /// a style is to be reported (the caller then tells its owner, outside this step).
    bool storeAcceptedStyle(AnthropicAuthStyle style);

    std::optional<std::string> workspaceID() const;
    void adoptWorkspace(std::string id);
    bool workspaceDiscoveryAttempted() const;
    /// Claims the one workspace listing of this state: true for the first caller only.
    bool beginWorkspaceDiscovery();

    Features features() const;
    void disableFallbacks();
    void disableBindingControls();
    void disableAutomaticCaching();

private:
    mutable std::mutex mutex_;
    std::optional<AnthropicAuthStyle> authStyle_;
    bool reportedStyle_;
    std::optional<std::string> workspaceID_;
    bool workspaceDiscoveryAttempted_ = false;
    Features features_;
};

}  // namespace daxel
