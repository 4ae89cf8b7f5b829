#pragma once
// The tracker's state and operations, shared by its three source files: publishing, evaluation
// and adoption (AXFieldFocusTracker.cpp), updates of the tracked field (TrackedFieldUpdates.cpp)
// and what makes it look again (FieldFocusTriggers.cpp).

#include "DaxelCapture/FieldFocus/AXFieldFocusTracker.hpp"
#include "DaxelCapture/Source/CaptureCondition.hpp"
#include "DaxelCore/Support/FifoMutex.hpp"
#include "DaxelCore/Support/Task.hpp"

#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <variant>

namespace daxel {

struct AXFieldFocusTracker::Private {
    using Instant = MonotonicClock::Instant;

    /// What was announced last.
    struct Published {
        struct None {
            bool operator==(const None&) const = default;
        };
        struct Focused {
            FieldDescriptor descriptor;
            bool operator==(const Focused&) const = default;
        };
        struct Suppressed {
            FieldSuppressionReason reason;
            bool operator==(const Suppressed&) const = default;
        };
        std::variant<None, Focused, Suppressed> value;
        bool operator==(const Published&) const = default;

        static Published none() { return {None{}}; }
        static Published focused(FieldDescriptor d) { return {Focused{std::move(d)}}; }
        static Published suppressed(FieldSuppressionReason r) { return {Suppressed{std::move(r)}}; }
        const FieldDescriptor* focusedDescriptor() const {
            auto* f = std::get_if<Focused>(&value);
            return f ? &f->descriptor : nullptr;
        }
    };

    /// The field being followed.
    struct Tracked {
        int32_t processID = 0;
        AppIdentity app;
        FieldElementPointer element;
        FieldElementPointer clip;
        FieldDescriptor descriptor;
        bool isVisible = false;
    };

    /// One whole operation on the actor. Timers and tasks retired meanwhile are stopped after
    /// the lock is released, since stopping one waits for it when it is running.
    class Step {
    public:
        explicit Step(Private& p) : p_(p) { p_.actor.lock(); }
        ~Step() {
            auto timers = std::move(p_.retiredTimers);
            auto tasks = std::move(p_.retiredTasks);
            p_.retiredTimers.clear();
            p_.retiredTasks.clear();
            p_.actor.unlock();
        }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        Private& p_;
    };

    Private(std::shared_ptr<FieldFocusSystem> system, AppSettings settings, std::shared_ptr<SettingsStore> store,
            FieldReadLimits limits, CaptureExclusionPolicy policy, FieldFocusTiming timing, const WallClock& clock,
            Scheduler& scheduler)
        : system(std::move(system)),
          reader{limits, std::move(policy), TreeWalkLimits::standard, &scheduler},
          timing(timing),
          clock(clock),
          scheduler(scheduler),
          settingsStore(std::move(store)),
          settings(std::move(settings)),
          lastFrameActivity(scheduler.now()) {}

    // Configuration.
    const std::shared_ptr<FieldFocusSystem> system;
    const FieldDescriptorReader reader;
    const FieldFocusTiming timing;
    const WallClock& clock;
    Scheduler& scheduler;
    const std::shared_ptr<SettingsStore> settingsStore;
    std::weak_ptr<AXFieldFocusTracker> self;

    // The actor's state.
    FifoMutex actor;
    AppSettings settings;
    bool running = false;
    uint64_t startGeneration = 0;
    Published published = Published::none();
    std::optional<Tracked> tracked;
    BrowserWindowCache cache;
    std::shared_ptr<FieldNotificationSubscription> subscription;
    std::optional<int32_t> subscribedProcessID;
    std::unique_ptr<Task<void>> subscriptionTask;
    std::vector<std::unique_ptr<Task<void>>> lifecycleTasks;
    TimerHandle watchdogTimer;
    std::set<int32_t> manualAccessibilityRequested;
    std::set<int32_t> enhancedFallbackProcessIDs;
    std::optional<int32_t> enhancedInterfaceProcessID;
    TimerHandle evaluateTimer;
    uint64_t evaluateTicket = 0;
    std::optional<Instant> evaluateRequestedAt;
    TimerHandle updateTimer;
    uint64_t updateTicket = 0;
    TimerHandle pollTimer;
    uint64_t pollTicket = 0;
    bool polling = false;
    Instant lastFrameActivity;
    std::optional<Instant> lastMoveCheck;
    bool isAsleep = false;
    bool isLocked = false;
    std::vector<TimerHandle> retiredTimers;
    std::vector<std::unique_ptr<Task<void>>> retiredTasks;

    // Subscribers, under their own lock, with the state a newcomer is first told.
    std::mutex subscribersMutex;
    std::map<uint64_t, AsyncStream<FieldFocusEvent>::Continuation> subscribers;
    uint64_t nextSubscriber = 1;
    FieldFocusEvent replay = FieldFocusEvent::blurred();

    void retire(TimerHandle& timer) { retiredTimers.push_back(std::move(timer)); }
    void retire(std::unique_ptr<Task<void>>& task) {
        if (task) retiredTasks.push_back(std::move(task));
    }
    template <class Action>
    TimerHandle after(double seconds, Action action);

    // Publishing, evaluation, adoption.
    void publishRead(const FieldReadResult& result, int32_t processID, const AppIdentity& app);
    /// Stores the announced state, yielding `events` to every subscriber first.
    void storePublished(Published value, const std::vector<FieldFocusEvent>& events = {});
    void setPublished(Published value);
    void scheduleEvaluate(double delay);
    void fireEvaluate(uint64_t ticket);
    void evaluate();
    FieldReadResult focusedFieldRead(const FrontmostApplication& app, FieldReadDetail detail);
    void adopt(const FieldCandidate& candidate, int32_t processID, const AppIdentity& app);
    void clearTracking();
    void applySettings(const AppSettings& value);
    bool isTerminal(const Tracked& field) const;

    // Updates of the tracked field.
    void scheduleUpdate();
    void refreshContent();
    void checkFrameSoon();
    void checkFrame();
    void resumePolling();
    void schedulePoll();
    void pollTick(uint64_t ticket);
    void redescribeTracked();

    // Triggers.
    void attach(const FrontmostApplication& app);
    void detach();
    void enableWebAccessibilityIfNeeded(const FrontmostApplication& app);
    void restoreEnhancedInterface();
    void handle(FieldAXNotification notification, int32_t processID);
    void handle(const FieldWorkspaceEvent& event);
    void scheduleWatchdog(uint64_t generation, int64_t tick);
    void watchdogTick(int64_t tick);
};

/// Whether two frames differ by a point or more in any coordinate.
inline bool differsByAPoint(const ScreenRect& a, const ScreenRect& b) {
    return std::abs(a.x - b.x) >= 1 || std::abs(a.y - b.y) >= 1 || std::abs(a.width - b.width) >= 1 ||
           std::abs(a.height - b.height) >= 1;
}

template <class Action>
TimerHandle AXFieldFocusTracker::Private::after(double seconds, Action action) {
    std::weak_ptr<AXFieldFocusTracker> weak = self;
    return scheduler.scheduleAfter(asDuration(seconds), [weak, action = std::move(action)] {
        if (auto tracker = weak.lock()) action(*tracker->d_);
    });
}

}  // namespace daxel
