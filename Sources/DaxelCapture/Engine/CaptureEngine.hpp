#pragma once
// The controller of screen-text capture: keeps what the user asked for (run, pause with a reason,
// stop), follows the capture settings, watches the accessibility permission, runs one
// observation stream of its source, hands every observation to the sink while capture runs,
// restarts a stream that ended and publishes one capture state.

#include "DaxelCapture/Source/CaptureCondition.hpp"
#include "DaxelCore/Protocols/CaptureController.hpp"
#include "DaxelCore/Protocols/ContextCaptureSource.hpp"
#include "DaxelCore/Protocols/ObservationSink.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Support/Scheduler.hpp"

#include <memory>

namespace daxel {

/// What the user or the application last asked for.
struct CaptureIntent {
    struct Stopped {
        bool operator==(const Stopped&) const = default;
    };
    struct Running {
        bool operator==(const Running&) const = default;
    };
    struct Paused {
        PauseReason reason;
        bool operator==(const Paused&) const = default;
    };
    std::variant<Stopped, Running, Paused> value;

    static CaptureIntent stopped() { return {Stopped{}}; }
    static CaptureIntent running() { return {Running{}}; }
    static CaptureIntent paused(PauseReason r) { return {Paused{r}}; }
    bool operator==(const CaptureIntent&) const = default;
};

/// The published state for an intent, the settings' switch, the permission and the condition;
/// the permission is judged before the condition.
CaptureState resolveCaptureState(const CaptureIntent& intent, bool isEnabled, PermissionStatus permission,
                                 const CaptureCondition& condition);

class CaptureEngine final : public CaptureController, public std::enable_shared_from_this<CaptureEngine> {
public:
    /// `scheduler` runs the restart delay and the permission poll; it outlives the engine.
    static std::shared_ptr<CaptureEngine> make(std::shared_ptr<ContextCaptureSource> source,
                                               std::shared_ptr<ObservationSink> sink, CaptureSettings settings,
                                               double permissionPollInterval, double restartDelay,
                                               Scheduler& scheduler);
    ~CaptureEngine() override;

    CaptureState state() override;
    /// The state in force first, then every change; keeps only the newest undelivered state.
    AsyncStream<CaptureState> stateUpdates() override;
    void start() override;
    void pause(PauseReason reason) override;
    void resume() override { start(); }
    void stop() override;
    /// Follows the store's settings from now on.
    void bind(std::shared_ptr<SettingsStore> store);
    void apply(const CaptureSettings& settings);
    CaptureCondition currentCondition();
    /// The number of the current capture loop.
    int64_t captureGeneration();

    struct Private;

private:
    CaptureEngine() = default;
    std::unique_ptr<Private> d_;
};

}  // namespace daxel
