#pragma once
// The one observable status of the user interface: the capture engine's state, the settings and
// the pipeline's status as observed fields, the capture status wording derived from them, the one
// toggle-capture action, settings changes that publish the stored result at once, the coverage
// note of the frontmost application and the lock raised while the application is not active.
//
// Main actor only. The model must be owned by a std::shared_ptr: its calls that wait on a
// service keep it alive until they finish, and its feeds hold it weakly.

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/Presentation/CaptureStatusPresentation.hpp"
#include "DaxelUI/Presentation/CoverageNote.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/DaxelRouting.hpp"

#include <map>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace daxel::ui {

class AppStatusModel : public std::enable_shared_from_this<AppStatusModel> {
public:
    struct ProbeResult {
        AppIdentity app;
        AccessibilityCoverage coverage;
    };
    /// Reads the frontmost application and its coverage; a blocking call, run off the main actor.
    using CoverageProbe = std::function<std::optional<ProbeResult>()>;
    using Done = std::function<void()>;
    using Failed = std::function<void(std::exception_ptr)>;

    AppStatusModel(MainActor& mainActor, DaxelServices services, CoverageProbe coverageProbe = {});
    /// Stops the feeds.
    ~AppStatusModel();
    AppStatusModel(const AppStatusModel&) = delete;
    AppStatusModel& operator=(const AppStatusModel&) = delete;

    // Observed state: readable everywhere, set by the user interface's own code.
    const Observed<CaptureState>& captureState() const { return captureState_; }
    const Observed<AppSettings>& settings() const { return settings_; }
    const Observed<PipelineStatus>& pipeline() const { return pipeline_; }
    const Observed<std::optional<CoverageNote>>& coverageNote() const { return coverageNote_; }
    const Observed<bool>& isLocked() const { return isLocked_; }
    /// The global shortcuts whose chord another application holds, by row of the Shortcuts pane
    /// (0 open the panel, 1 pause capture, 2 open the main window), each with the notice given.
    const Observed<std::map<int, std::string>>& refusedShortcuts() const { return refusedShortcuts_; }
    void setRefusedShortcuts(std::map<int, std::string> refused) { refusedShortcuts_.set(std::move(refused)); }

    /// Capture observers hear of a real change of the state.
    void setCaptureState(CaptureState state);
    /// Capture observers hear of a change of `capture.isEnabled`.
    void setSettings(AppSettings settings);
    /// Sets the status and tells every pipeline observer, changed or not.
    void applyPipelineStatus(const PipelineStatus& status);
    void setCoverageNote(std::optional<CoverageNote> note) { coverageNote_.set(std::move(note)); }
    void setLocked(bool locked) { isLocked_.set(locked); }

    /// Held weakly: the application controller sets itself.
    std::shared_ptr<DaxelRouting> router() const { return router_.lock(); }
    void setRouter(std::weak_ptr<DaxelRouting> router) { router_ = std::move(router); }
    const DaxelServices& services() const { return services_; }

    // Derived, read fresh.
    CaptureStatusPresentation presentation() const;
    bool isBackgroundActive() const { return pipeline_->phase != PipelineStatus::Phase::idle; }
    bool captureNeedsAttention() const { return !presentation().isCapturing; }

    /// Applies `change` through the settings store; `done` gets the stored document, which is
    /// already the model's `settings` then. A refused write goes to `failed` and leaves
    /// `settings` as it was.
    void updateSettings(std::function<void(AppSettings&)> change,
                        std::function<void(const AppSettings&)> done = {}, Failed failed = {});
    /// Carries out the presentation's toggle action; does nothing while locked.
    void toggleCapture(Done done = {});
    /// Re-reads the capture state, the settings and the pipeline status.
    void refresh(Done done = {});
    /// Recomputes the coverage note for `app`, or for whatever application the probe finds.
    void refreshCoverage(std::optional<AppIdentity> app = std::nullopt, Done done = {});

    /// Follows the three service feeds; a second call while following does nothing.
    void startObserving();
    void stopObserving();
    bool isObserving() const { return !tasks_.empty(); }

    /// Called at once with the current status, then with every status.
    void addPipelineObserver(std::function<void(const PipelineStatus&)> observer);
    /// Called on a change of the capture state or of the capture switch; not at registration.
    void addCaptureObserver(std::function<void()> observer);

private:
    void notifyCaptureObservers();
    /// Keeps the model alive across a wait when it is owned by a shared_ptr.
    std::shared_ptr<AppStatusModel> retained();
    void readCaptureState(Done done);

    MainActor& main_;
    Observed<CaptureState> captureState_{CaptureState::stopped()};
    Observed<AppSettings> settings_{AppSettings::defaults()};
    Observed<PipelineStatus> pipeline_;
    Observed<std::optional<CoverageNote>> coverageNote_;
    DaxelServices services_;
    std::vector<std::jthread> tasks_;
    std::weak_ptr<DaxelRouting> router_;
    std::vector<std::function<void(const PipelineStatus&)>> pipelineObservers_;
    std::vector<std::function<void()>> captureObservers_;
    CoverageProbe coverageProbe_;
    Observed<bool> isLocked_{false};
    Observed<std::map<int, std::string>> refusedShortcuts_;
    /// Settings writes run one at a time and hand their results to the main actor in the order
    /// the store applied them.
    std::mutex settingsWrites_;
};

}  // namespace daxel::ui
