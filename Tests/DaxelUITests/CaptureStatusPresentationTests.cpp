#include "DaxelUI/Presentation/CaptureStatusPresentation.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;
using CaptureToggle = CaptureStatusPresentation::ToggleAction;

namespace {

ProviderConfiguration presentedProvider(std::string id, std::string name, std::string url, bool enabled = true) {
    ProviderConfiguration p;
    p.id = TypedID<ProviderConfiguration>(id);
    p.kind = ProviderKind::openAICompatible;
    p.displayName = std::move(name);
    p.baseURL = std::move(url);
    p.isEnabled = enabled;
    return p;
}

AppSettings withSwitch(bool on) {
    auto s = AppSettings::defaults();
    s.capture.isEnabled = on;
    return s;
}

}  // namespace

TEST(CaptureStatusPresentation, rowsByStateAndSwitch) {
    const std::string pausedDetail = "Nothing is being read from your screen.";
    struct Case {
        CaptureState state;
        bool switchOn;
        std::string title;
        std::optional<std::string> detail;
        std::string symbol;
        std::string toggle;
        CaptureToggle action;
        bool capturing;
    };
    const Case cases[] = {
        // The switch wins over a state the engine has not left yet, but never over a stopped engine.
        {CaptureState::running(), false, "Capture paused", pausedDetail, "pause.circle", "Resume Capture", CaptureToggle::resume, false},
        {CaptureState::stopped(), false, "Capture off", std::nullopt, "circle.dashed", "Start Capture", CaptureToggle::start, false},
        {CaptureState::stopped(), true, "Capture off", std::nullopt, "circle.dashed", "Start Capture", CaptureToggle::start, false},
        {CaptureState::blockedByPermission(Permission::accessibility), true, "Accessibility access needed",
         "Capture is off until you allow corvan-daxel in System Settings.", "exclamationmark.circle",
         "Grant Accessibility Access\u2026", CaptureToggle::grantPermission, false},
        {CaptureState::running(), true, "Capturing context", std::nullopt, "circle.inset.filled", "Pause Capture", CaptureToggle::pause, true},
        {CaptureState::paused(PauseReason::user), true, "Capture paused", pausedDetail, "pause.circle", "Resume Capture", CaptureToggle::resume, false},
        {CaptureState::paused(PauseReason::excludedContext), true, "Capture paused automatically",
         "The current app or site is excluded. Capture resumes when you leave it.", "pause.circle", "Pause Capture", CaptureToggle::pause, false},
        {CaptureState::paused(PauseReason::screenLocked), true, "Capture paused automatically", "Resumes when you unlock.",
         "pause.circle", "Pause Capture", CaptureToggle::pause, false},
        {CaptureState::paused(PauseReason::systemSleep), true, "Capture paused automatically", "Resumes after sleep.",
         "pause.circle", "Pause Capture", CaptureToggle::pause, false},
    };
    for (const auto& c : cases) {
        const auto p = CaptureStatusPresentation::make(c.state, withSwitch(c.switchOn), PipelineStatus{});
        SCOPED_TRACE(c.title + (c.switchOn ? " on" : " off"));
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.detail, c.detail);
        EXPECT_EQ(p.symbolName, c.symbol);
        EXPECT_EQ(p.toggleTitle, c.toggle);
        EXPECT_EQ(p.toggleAction, c.action);
        EXPECT_EQ(p.isCapturing, c.capturing);
        EXPECT_EQ(p.aiFlow, AIDataFlow::none());
    }
}

TEST(CaptureStatusPresentation, pipelineDetailWhileRunning) {
    auto cloud = withSwitch(true);
    cloud.ai.providers = {presentedProvider("a", "Remote", "https://models.example.com/v1")};
    cloud.ai.activeProviderID = TypedID<ProviderConfiguration>("a");
    cloud.privacy.cloudProcessingEnabled = true;
    const auto none = withSwitch(true);
    using Phase = PipelineStatus::Phase;
    auto status = [](Phase phase, int64_t pending, std::optional<std::string> error, bool unavailable) {
        PipelineStatus s;
        s.phase = phase;
        s.pendingExtraction = pending;
        s.lastError = std::move(error);
        s.extractionUnavailable = unavailable;
        return s;
    };
    struct Case {
        const char* name;
        const AppSettings& settings;
        std::optional<PipelineStatus> pipeline;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        {"no status", cloud, std::nullopt, std::nullopt},
        {"idle", cloud, status(Phase::idle, 0, std::nullopt, false), std::nullopt},
        {"waiting captures beat the error without a provider", none, status(Phase::idle, 3, "boom", true),
         "3 captures saved; memory extraction waits for an AI provider."},
        {"one waiting capture is singular", none, status(Phase::idle, 1, std::nullopt, true),
         "1 capture saved; memory extraction waits for an AI provider."},
        {"the error shows with a usable provider", cloud, status(Phase::idle, 3, "boom", true), "Last processing error: boom"},
        {"an empty error is no error", cloud, status(Phase::extracting, 0, "", false), "Extracting memories\u2026"},
        {"nothing pending falls through to the phase", none, status(Phase::ingesting, 0, std::nullopt, true), "Saving context\u2026"},
        {"indexing", cloud, status(Phase::indexing, 0, std::nullopt, false), "Indexing\u2026"},
        {"summarizing", cloud, status(Phase::summarizing, 0, std::nullopt, false), "Refreshing summaries\u2026"},
        {"large counts carry no separators", none, status(Phase::idle, 12345, std::nullopt, true),
         "12345 captures saved; memory extraction waits for an AI provider."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptureStatusPresentation::make(CaptureState::running(), c.settings, c.pipeline).detail, c.detail);
    }
    // Only the running row shows progress.
    EXPECT_EQ(CaptureStatusPresentation::make(CaptureState::paused(PauseReason::screenLocked), cloud,
                                              status(Phase::extracting, 0, "boom", false)).detail,
              "Resumes when you unlock.");
}

TEST(AIDataFlow, flowLabelAndWhetherDataLeaves) {
    const auto local = presentedProvider("l", "Ollama", "http://localhost:11434/v1");
    const auto remote = presentedProvider("r", "OpenAI", "https://api.openai.com/v1");
    const auto remoteOff = presentedProvider("x", "Off", "https://off.example.com/v1", false);
    struct Case {
        std::vector<ProviderConfiguration> providers;
        std::optional<std::string> active;
        bool cloudOn;
        AIDataFlow flow;
        std::string label;
        bool offDevice;
    };
    const Case cases[] = {
        {{local, remote}, "l", true, AIDataFlow::local("Ollama", true), "Local AI: Ollama", true},
        {{local, remote}, "l", false, AIDataFlow::local("Ollama", false), "Local only: Ollama", false},
        {{local, remoteOff}, "l", true, AIDataFlow::local("Ollama", false), "Local only: Ollama", false},
        {{local, remote}, "r", true, AIDataFlow::cloud("OpenAI"), "Cloud AI: OpenAI", true},
        {{local, remote}, "r", false, AIDataFlow::cloudBlocked("OpenAI"), "OpenAI paused: cloud processing is off", false},
        {{local, remoteOff}, "x", true, AIDataFlow::none(), "No AI provider: keyword recall only", false},
        {{local}, std::nullopt, true, AIDataFlow::none(), "No AI provider: keyword recall only", false},
    };
    for (const auto& c : cases) {
        auto s = AppSettings::defaults();
        s.ai.providers = c.providers;
        if (c.active) s.ai.activeProviderID = TypedID<ProviderConfiguration>(*c.active);
        s.privacy.cloudProcessingEnabled = c.cloudOn;
        const auto flow = AIDataFlow::make(s);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(flow, c.flow);
        EXPECT_EQ(flow.label(), c.label);
        EXPECT_EQ(flow.sendsDataOffDevice(), c.offDevice);
    }
}
