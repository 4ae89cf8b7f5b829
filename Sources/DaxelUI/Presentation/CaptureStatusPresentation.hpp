#pragma once
// What the user interface says about capture and about where model requests go: one pure function
// of the capture state, the settings and the pipeline status, read by the tray item, the panel's
// pill, the dashboard's capture card and the main window's sidebar.

#include "DaxelCore/Models/Runtime/CaptureState.hpp"
#include "DaxelCore/Models/Runtime/PipelineStatus.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"

#include <optional>
#include <string>
#include <variant>

namespace daxel::ui {

/// Which provider would receive model requests, and whether that leaves this machine.
struct AIDataFlow {
    /// The active provider is remote and cloud processing is on.
    struct Cloud {
        std::string providerName;
        bool operator==(const Cloud&) const = default;
    };
    /// The active provider runs on this machine; the flag tells whether another enabled provider
    /// is remote while cloud processing is on.
    struct Local {
        std::string providerName;
        bool cloudProviderAlsoEnabled = false;
        bool operator==(const Local&) const = default;
    };
    /// The active provider is remote but cloud processing is off.
    struct CloudBlocked {
        std::string providerName;
        bool operator==(const CloudBlocked&) const = default;
    };
    /// No active provider.
    struct None {
        bool operator==(const None&) const = default;
    };
    using Value = std::variant<Cloud, Local, CloudBlocked, None>;
    Value value = None{};

    static AIDataFlow cloud(std::string name) { return {Cloud{std::move(name)}}; }
    static AIDataFlow local(std::string name, bool cloudProviderAlsoEnabled) {
        return {Local{std::move(name), cloudProviderAlsoEnabled}};
    }
    static AIDataFlow cloudBlocked(std::string name) { return {CloudBlocked{std::move(name)}}; }
    static AIDataFlow none() { return {None{}}; }

    static AIDataFlow make(const AppSettings& settings);

    std::string label() const;
    bool sendsDataOffDevice() const;

    bool operator==(const AIDataFlow&) const = default;
};

struct CaptureStatusPresentation {
    enum class ToggleAction { pause, resume, start, grantPermission };

    std::string title;
    std::optional<std::string> detail;
    std::string symbolName;
    std::string toggleTitle;
    ToggleAction toggleAction = ToggleAction::start;
    bool isCapturing = false;
    AIDataFlow aiFlow;

    static CaptureStatusPresentation make(const CaptureState& capture, const AppSettings& settings,
                                          const std::optional<PipelineStatus>& pipeline);

    bool operator==(const CaptureStatusPresentation&) const = default;

private:
    /// The second line while capture runs.
    static std::optional<std::string> pipelineDetail(const PipelineStatus& status, const AIDataFlow& flow);
};

}  // namespace daxel::ui
