#pragma once
// The one model of the user's reminders: it mirrors the to-do store's list, turns the user's
// actions into store calls, keeps one timer for the next alert and queues due reminders for the
// display-top panel, which shows the active one with Done, Snooze and Dismiss. It also looks
// through the commitments the memory recorded and adds the reminders the planner makes of them:
// on a slow loop, after the pipeline goes idle, and when asked.
//
// Main actor only. The alert state (active, waiting, the timer) lives only in memory and is
// rebuilt from the stored fields after a restart. Store calls run one at a time in call order off
// the main actor; their errors are dropped (what failed simply does not show in the next list).

#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Todo/PlannedReminder.hpp"
#include "DaxelCore/Todo/TodoItem.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/SerialCalls.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace daxel::platform {
class SystemSounds;
}

namespace daxel::ui {

class AppStatusModel;

class ReminderEngine {
public:
    /// Alerts further ahead than this are not timed.
    static constexpr double horizon = 31'622'400;
    /// The longest single wait of the alert timer.
    static constexpr double longestWait = 60;
    static constexpr double firstScanDelay = 20;
    static constexpr double scanPeriod = 600;
    static constexpr double scanSpacing = 45;
    static constexpr double holdOff = 900;
    static constexpr double lookBack = 2'592'000;
    static constexpr double lookAhead = 86'400;
    static constexpr int64_t queryLimit = 100;
    static constexpr std::size_t offeredPerScan = 12;

    /// `sounds` are where the default `playSound` plays "Tink": the desktop's own when none are
    /// given.
    ReminderEngine(const DaxelServices& services, std::shared_ptr<AppStatusModel> status, MainActor& mainActor,
                   Scheduler& scheduler, std::shared_ptr<platform::SystemSounds> sounds = nullptr);
    /// Stops every task; store calls already started finish on their own.
    ~ReminderEngine();
    ReminderEngine(const ReminderEngine&) = delete;
    ReminderEngine& operator=(const ReminderEngine&) = delete;

    /// Every to-do in the order the store publishes.
    Observed<std::vector<TodoItem>> items;
    /// The reminder the panel shows now.
    Observed<std::optional<TodoItem>> active;
    /// Due reminders queued behind `active`, first in first out.
    Observed<std::vector<TodoItem>> waiting;
    Observed<bool> isScanning{false};
    std::shared_ptr<const WallClock> clock;
    /// Called after every change of `active` the engine makes, and only then.
    std::function<void()> onChange;
    /// Called once each time a reminder becomes active; by default plays the system sound "Tink".
    std::function<void()> playSound;

    std::vector<TodoItem> open() const;
    std::vector<TodoItem> done() const;
    bool isAvailable() const { return store_ != nullptr; }
    bool canFindInMemory() const { return planner_ != nullptr; }
    Date now() const { return clock->now(); }

    /// Follows the store, the pipeline and the scan loop; once, and only with a store.
    void start();
    void stop();
    bool isStarted() const { return listener_.joinable(); }

    /// False for a blank title or without a store. Without a given due time, the time the title
    /// names is used; the title keeps those words.
    bool add(const std::string& title, std::optional<Date> due = std::nullopt);
    void rename(const TodoItem& item, const std::string& title);
    /// A new due time (none removes it); the reminder leaves the alert first, so its old alert
    /// cannot mark it reminded and the next list times the new one.
    void setDue(const TodoItem& item, std::optional<Date> due);
    void toggle(const TodoItem& item);
    void complete(const TodoItem& item);
    void remove(const TodoItem& item);
    void clearDone();
    void snooze(const TodoItem& item, double seconds);
    void snoozeActive(double seconds);
    void completeActive();
    void dismissActive();

    /// One scan of the memory's recent commitments; `done` runs on the main actor when it is over.
    void scan(std::function<void()> done = {});
    /// Asks for a scan soon: no sooner than 45 seconds after the last one ended; one pending.
    void requestScan();

    std::optional<Date> lastScan() const { return lastScan_; }
    std::optional<Date> retryAfter() const { return retryAfter_; }
    bool hasTimer() const { return timer_.isPending(); }
    bool hasPendingScan() const { return scanPending_; }

    /// Arms the one alert timer for the earliest alert time within 366 days; run after every
    /// published list and every wake.
    void scheduleNext();
    /// Queues every reminder due now in due order, shows the first, and rearms the timer.
    void fireDue();

private:
    void apply(std::vector<TodoItem> list);
    void showNext();
    /// Takes the reminder off the alert; by identifier, as the caller's item may be `active` itself.
    void takeOff(UUID id);
    void changed();
    void storeCall(std::function<void(TodoStoring&)> call);
    void scheduleLoop(double seconds);
    void finishScan(bool failed, bool reachedEnd, const std::function<void()>& done);

    std::shared_ptr<TodoStoring> store_;
    std::shared_ptr<MemoryStore> memory_;
    std::shared_ptr<ReminderPlanning> planner_;
    std::shared_ptr<AppStatusModel> status_;
    MainActor& main_;
    Scheduler& scheduler_;
    std::shared_ptr<SerialCalls<TodoStoring>> queue_;
    std::jthread listener_;
    TimerHandle timer_;
    std::uint64_t timerGeneration_ = 0;
    TimerHandle scanLoop_;
    std::uint64_t loopGeneration_ = 0;
    bool scanPending_ = false;
    TimerHandle pendingTimer_;
    std::uint64_t pendingGeneration_ = 0;
    std::optional<Date> lastScan_;
    std::optional<Date> retryAfter_;
    // Work that comes back to the main actor holds this weakly and does nothing once it is gone.
    std::shared_ptr<ReminderEngine*> self_ = std::make_shared<ReminderEngine*>(this);
};

}  // namespace daxel::ui
