#pragma once
// Follows the text field that has keyboard focus in the frontmost application and publishes it
// as one stream of focus events with stable field ids: a field is announced once by `focused`,
// then only `moved` and `updated` follow for it, and `blurred` with its id ends it. Password and
// sensitive fields, excluded apps and sites, private windows and unverifiable pages are refused
// with a reason. `currentField()` answers from a fresh, complete read right before typing.
//
// What makes it look again: the frontmost application's accessibility notifications, workspace
// events and a focus watchdog. Once a field is found, its text is re-read after edits and its
// frame is checked on moves, scrolls and a short poll, so that it can be blurred when it leaves
// view and announced anew when it comes back.
//
// Threads: every operation runs whole under one FIFO lock (the tracker's actor); accessibility
// reads happen under it, each bounded by the process-wide messaging timeout. Subscribers are
// registered at once under a lock of their own. Timers and tasks carry a ticket or the start
// generation they were made for and check it before acting; they are stopped only after the
// actor lock is released.

#include "DaxelCapture/FieldFocus/FieldDescriptorReader.hpp"
#include "DaxelCapture/FieldFocus/FieldFocusSystem.hpp"
#include "DaxelCore/Protocols/FieldFocusSource.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"

#include <memory>

namespace daxel {

struct FieldFocusTiming {
    double focusDebounce = 0.06;
    double maximumFocusLatency = 0.25;
    double updateDebounce = 0.12;
    double activationSettleDelay = 0.08;
    double spaceChangeSettleDelay = 0.35;
    double pollInterval = 0.1;
    double pollIdleTimeout = 2.0;
    double moveCheckInterval = 0.03;
    double manualAccessibilityRetryDelay = 0.6;
    /// Absent: no watchdog.
    std::optional<double> focusWatchdogInterval;

    static const FieldFocusTiming standard;
    bool operator==(const FieldFocusTiming&) const = default;
};
inline const FieldFocusTiming FieldFocusTiming::standard = [] {
    FieldFocusTiming t;
    t.focusWatchdogInterval = 0.7;
    return t;
}();
DAXEL_HASHABLE(FieldFocusTiming, focusDebounce, maximumFocusLatency, updateDebounce, activationSettleDelay,
               spaceChangeSettleDelay, pollInterval, pollIdleTimeout, moveCheckInterval, manualAccessibilityRetryDelay,
               focusWatchdogInterval)

/// Whether the text, selection, label, input type or placeholder differ between two descriptions.
bool liveContentDiffers(const FieldDescriptor& a, const FieldDescriptor& b);

class AXFieldFocusTracker final : public FieldFocusSource, public std::enable_shared_from_this<AXFieldFocusTracker> {
public:
    /// `clock` dates descriptors; `scheduler` runs every wait and measures the time budgets. Both
    /// outlive the tracker. Nothing starts until `start()`.
    static std::shared_ptr<AXFieldFocusTracker> make(std::shared_ptr<FieldFocusSystem> system, AppSettings settings,
                                                     std::shared_ptr<SettingsStore> settingsStore,
                                                     FieldReadLimits limits, CaptureExclusionPolicy exclusionPolicy,
                                                     FieldFocusTiming timing, const WallClock& clock,
                                                     Scheduler& scheduler);
    ~AXFieldFocusTracker() override;

    /// A new subscriber: first the published state (`focused`, `suppressed`, or `blurred`
    /// without an id), then every change; the newest 64 undelivered events are kept.
    AsyncStream<FieldFocusEvent> events() override;
    std::optional<FieldDescriptor> currentField() override;
    void start() override;
    void stop() override;
    /// Applies settings as if the store had sent them.
    void apply(const AppSettings& settings);

    struct Private;

private:
    AXFieldFocusTracker();
    std::unique_ptr<Private> d_;
};

}  // namespace daxel
