#include "DaxelAI/Providers/Anthropic/AnthropicSessionState.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

AnthropicSessionState::AnthropicSessionState(std::optional<AnthropicAuthStyle> authStyle,
                                             const std::optional<std::string>& workspaceID)
    : authStyle_(authStyle), reportedStyle_(authStyle.has_value()), workspaceID_(Text::trimmedNonEmpty(workspaceID)) {}

std::optional<AnthropicAuthStyle> AnthropicSessionState::authStyle() const {
    std::lock_guard lock(mutex_);
    return authStyle_;
}

bool AnthropicSessionState::reportedStyle() const {
    std::lock_guard lock(mutex_);
    return reportedStyle_;
}

bool AnthropicSessionState::storeAcceptedStyle(AnthropicAuthStyle style) {
    std::lock_guard lock(mutex_);
    authStyle_ = style;
    if (reportedStyle_) return false;
    reportedStyle_ = true;
    return true;
}

std::optional<std::string> AnthropicSessionState::workspaceID() const {
    std::lock_guard lock(mutex_);
    return workspaceID_;
}

void AnthropicSessionState::adoptWorkspace(std::string id) {
    std::lock_guard lock(mutex_);
    workspaceID_ = std::move(id);
}

bool AnthropicSessionState::workspaceDiscoveryAttempted() const {
    std::lock_guard lock(mutex_);
    return workspaceDiscoveryAttempted_;
}

bool AnthropicSessionState::beginWorkspaceDiscovery() {
    std::lock_guard lock(mutex_);
    if (workspaceDiscoveryAttempted_) return false;
    workspaceDiscoveryAttempted_ = true;
    return true;
}

AnthropicSessionState::Features AnthropicSessionState::features() const {
    std::lock_guard lock(mutex_);
    return features_;
}

void AnthropicSessionState::disableFallbacks() {
    std::lock_guard lock(mutex_);
    features_.fallbacksDisabled = true;
}

void AnthropicSessionState::disableBindingControls() {
    std::lock_guard lock(mutex_);
    features_.bindingControlsDisabled = true;
}

void AnthropicSessionState::disableAutomaticCaching() {
    std::lock_guard lock(mutex_);
    features_.automaticCachingDisabled = true;
}

}  // namespace daxel
