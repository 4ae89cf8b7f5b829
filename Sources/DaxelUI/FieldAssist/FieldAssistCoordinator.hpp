#pragma once
// Runs Rader Ivadev while the application is up: owns the one FieldAssistState, feeds every input
// through FieldAssistStateMachine, publishes the state and its presentation, lets the surface draw
// and then performs the effects against the focused-field source and the fill service. Everything
// asynchronous comes back as a new input.
//
// Main actor only; the coordinator must be owned by a std::shared_ptr. The services block, so each
// call runs off the main actor and its answer is posted back as an input; waits go through the
// Scheduler. Tasks hold the coordinator weakly, except the progress handler of a running fill,
// which keeps it alive until the fill service lets the handler go.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Protocols/FieldFillService.hpp"
#include "DaxelCore/Protocols/FieldFocusSource.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistState.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace daxel::ui {

/// What draws Rader Ivadev and speaks for it.
class FieldAssistSurface {
public:
    virtual ~FieldAssistSurface() = default;
    virtual void render(const FieldAssistState& state, const FieldAssistPresentation& presentation) = 0;
    /// Posts the text as an accessibility announcement.
    virtual void announce(const std::string& text) = 0;
};

class FieldAssistCoordinator : public std::enable_shared_from_this<FieldAssistCoordinator> {
public:
    using Done = std::function<void()>;

    static constexpr MonotonicClock::Duration defaultRefocusDelay = std::chrono::milliseconds(160);
    /// How long a reading for the shortcut, or after the instruction editor's refocus, waits for
    /// the field to be focused again (a window manager gives the focus back some 170 ms after the
    /// shortcut's release or the editor's hand-back).
    static constexpr MonotonicClock::Duration shortcutRefocusWait = std::chrono::milliseconds(1000);

    FieldAssistCoordinator(MainActor& mainActor, Scheduler& scheduler, std::shared_ptr<FieldFocusSource> focus,
                           std::shared_ptr<FieldFillService> fill, std::shared_ptr<SettingsStore> settings,
                           std::shared_ptr<const WallClock> clock, FieldAssistSettings initialSettings = {},
                           MonotonicClock::Duration refocusDelay = defaultRefocusDelay);
    /// Stops following the streams and asks running fills to stop.
    ~FieldAssistCoordinator();
    FieldAssistCoordinator(const FieldAssistCoordinator&) = delete;
    FieldAssistCoordinator& operator=(const FieldAssistCoordinator&) = delete;

    const Observed<FieldAssistState>& state() const { return state_; }
    const Observed<FieldAssistPresentation>& presentation() const { return presentation_; }
    /// Applications seen since start-up whose fields are not exposed to accessibility, in order
    /// of discovery, each once and without a process identifier; never this application.
    const Observed<std::vector<AppIdentity>>& appsWithoutFieldAccess() const { return appsWithoutFieldAccess_; }

    /// The only way the state changes. An input sent while another is being handled (from a
    /// surface's render, say) is handled right after it, never inside it.
    void send(FieldAssistInput input);

    /// Follows the focused-field source and the settings; `done` once the source has started. A
    /// second call while started does nothing.
    void start(Done done = {});
    /// Ends following, stops running fills and the reset timer, detaches from the field and stops
    /// the source; `done` once it has stopped.
    void stop(Done done = {});
    bool isStarted() const { return isStarted_; }

    /// The fill shortcut.
    void fillFocusedField();
    /// Acts on the chip of the current presentation.
    void chipTapped();
    /// Closes the popover and opens a chat about the field.
    void askAgent();
    /// Puts the last fill's text on the clipboard, closes the popover and says so.
    void copyLastFill();
    /// Adds the field's application to the applications Rader Ivadev stays away from.
    void hideForApp(Done done = {});
    /// Adds the field's site to the sites Rader Ivadev stays away from.
    void hideForSite(Done done = {});
    void turnOff(Done done = {});
    /// The display host of the field's page; none without a field, an address or a host.
    std::optional<std::string> siteHost() const;

    void setSurface(std::weak_ptr<FieldAssistSurface> surface) { surface_ = std::move(surface); }
    /// The clock the coordinator stamps its inputs with.
    const std::shared_ptr<const WallClock>& clock() const { return clock_; }
    std::function<void(const WindowRequest&)> openWindow;
    std::function<void(const std::string&)> copyToClipboard;
    /// The frontmost application; none until the controller sets it.
    std::function<std::optional<AppIdentity>()> frontmostApp = [] { return std::nullopt; };

    /// The wait of a reset timer: whole milliseconds, truncated; none for a delay that is not a
    /// positive number, the longest wait for one too long to count.
    static MonotonicClock::Duration resetDelay(double seconds);

private:
    void handle(const FieldAssistInput& input);
    void perform(const FieldAssistEffect& effect);
    void readField(const FieldAssistIntent& intent, bool afterRefocus);
    void startFill(const FieldFillRequest& request, const UUID& id);
    void cancelFill(const UUID& id);
    void undo(const FieldInsertionReceipt& receipt);
    void scheduleReset(double seconds, int generation);
    void announce(const std::string& text);
    void noteAppWithoutFieldAccess();
    void updateSettings(std::function<void(AppSettings&)> change, Done done);
    void followStreams(uint64_t generation);
    void stopStreams();

    MainActor& main_;
    Scheduler& scheduler_;
    std::shared_ptr<FieldFocusSource> focus_;
    std::shared_ptr<FieldFillService> fill_;
    std::shared_ptr<SettingsStore> settingsStore_;
    std::shared_ptr<const WallClock> clock_;
    MonotonicClock::Duration refocusDelay_;
    MonotonicClock::Duration shortcutRefocusWait_ = shortcutRefocusWait;
    /// Stopped when the coordinator stops: readings that wait for the field end their wait.
    std::stop_source readStop_;

    Observed<FieldAssistState> state_;
    Observed<FieldAssistPresentation> presentation_;
    Observed<std::vector<AppIdentity>> appsWithoutFieldAccess_;
    std::weak_ptr<FieldAssistSurface> surface_;

    bool sending_ = false;
    std::deque<FieldAssistInput> queued_;
    bool isStarted_ = false;
    /// Counts starts and stops, so that answers of an earlier run are dropped.
    uint64_t runGeneration_ = 0;
    std::vector<std::jthread> streamTasks_;
    std::map<UUID, std::stop_source> fillTasks_;
    /// Counts reset timers; a timer whose number is no longer current sends nothing.
    uint64_t resetSerial_ = 0;
    TimerHandle resetTimer_;
};

}  // namespace daxel::ui
