#include "DaxelUI/Presentation/CaptureStatusPresentation.hpp"

#include <algorithm>

namespace daxel::ui {

AIDataFlow AIDataFlow::make(const AppSettings& settings) {
    const auto active = settings.ai.activeProvider();
    if (!active) return none();
    const bool cloudOn = settings.privacy.cloudProcessingEnabled;
    if (active->isLocal()) {
        const bool remoteEnabled = std::any_of(settings.ai.providers.begin(), settings.ai.providers.end(),
                                               [](const ProviderConfiguration& p) { return p.isEnabled && !p.isLocal(); });
        return local(active->displayName, cloudOn && remoteEnabled);
    }
    return cloudOn ? cloud(active->displayName) : cloudBlocked(active->displayName);
}

std::string AIDataFlow::label() const {
    if (auto* c = std::get_if<Cloud>(&value)) return "Cloud AI: " + c->providerName;
    if (auto* l = std::get_if<Local>(&value))
        return (l->cloudProviderAlsoEnabled ? "Local AI: " : "Local only: ") + l->providerName;
    if (auto* b = std::get_if<CloudBlocked>(&value)) return b->providerName + " paused: cloud processing is off";
    return "No AI provider: keyword recall only";
}

bool AIDataFlow::sendsDataOffDevice() const {
    if (std::holds_alternative<Cloud>(value)) return true;
    if (auto* l = std::get_if<Local>(&value)) return l->cloudProviderAlsoEnabled;
    return false;
}

std::optional<std::string> CaptureStatusPresentation::pipelineDetail(const PipelineStatus& status,
                                                                     const AIDataFlow& flow) {
    const bool noUsableProvider = std::holds_alternative<AIDataFlow::CloudBlocked>(flow.value) ||
                                  std::holds_alternative<AIDataFlow::None>(flow.value);
    if (status.lastError && !status.lastError->empty() && !(noUsableProvider && status.extractionUnavailable))
        return "Last processing error: " + *status.lastError;
    if (status.extractionUnavailable && status.pendingExtraction >= 1)
        return (status.pendingExtraction == 1 ? std::string("1 capture") : std::to_string(status.pendingExtraction) + " captures") +
               " saved; memory extraction waits for an AI provider.";
    switch (status.phase) {
        case PipelineStatus::Phase::idle: return std::nullopt;
        case PipelineStatus::Phase::ingesting: return "Saving context\u2026";
        case PipelineStatus::Phase::extracting: return "Extracting memories\u2026";
        case PipelineStatus::Phase::indexing: return "Indexing\u2026";
        case PipelineStatus::Phase::summarizing: return "Refreshing summaries\u2026";
    }
    return std::nullopt;
}

CaptureStatusPresentation CaptureStatusPresentation::make(const CaptureState& capture, const AppSettings& settings,
                                                          const std::optional<PipelineStatus>& pipeline) {
    const AIDataFlow flow = AIDataFlow::make(settings);
    const std::string paused = "pause.circle";
    const std::string pauseCapture = "Pause Capture";
    auto row = [&](std::string title, std::optional<std::string> detail, std::string symbol, std::string toggle,
                   ToggleAction action, bool capturing) {
        return CaptureStatusPresentation{std::move(title), std::move(detail), std::move(symbol), std::move(toggle),
                                         action, capturing, flow};
    };
    auto userPause = [&] {
        return row("Capture paused", "Nothing is being read from your screen.", paused, "Resume Capture",
                   ToggleAction::resume, false);
    };
    const bool stopped = std::holds_alternative<CaptureState::Stopped>(capture.value);
    if (!settings.capture.isEnabled && !stopped) return userPause();
    if (stopped) return row("Capture off", std::nullopt, "circle.dashed", "Start Capture", ToggleAction::start, false);
    if (std::holds_alternative<CaptureState::BlockedByPermission>(capture.value))
        return row("Accessibility access needed", "Capture is off until you allow corvan-daxel in System Settings.",
                   "exclamationmark.circle", "Grant Accessibility Access\u2026", ToggleAction::grantPermission, false);
    if (std::holds_alternative<CaptureState::Running>(capture.value))
        return row("Capturing context", pipeline ? pipelineDetail(*pipeline, flow) : std::nullopt,
                   "circle.inset.filled", pauseCapture, ToggleAction::pause, true);
    const auto reason = std::get<CaptureState::Paused>(capture.value).reason;
    const std::string automatic = "Capture paused automatically";
    switch (reason) {
        case PauseReason::user: return userPause();
        case PauseReason::excludedContext:
            return row(automatic, "The current app or site is excluded. Capture resumes when you leave it.", paused,
                       pauseCapture, ToggleAction::pause, false);
        case PauseReason::screenLocked:
            return row(automatic, "Resumes when you unlock.", paused, pauseCapture, ToggleAction::pause, false);
        case PauseReason::systemSleep:
            return row(automatic, "Resumes after sleep.", paused, pauseCapture, ToggleAction::pause, false);
    }
    return userPause();
}

}  // namespace daxel::ui
