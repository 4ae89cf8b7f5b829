#pragma once
// Tells dictation when the chosen dictation key goes down and comes up anywhere in the session,
// through a listen-only tap on modifier-flag changes. Without access to input events the tap
// cannot be made; the monitor then retries every 1.5 s for as long as it is started.
//
// State lives behind one mutex; the callbacks run outside it, on the tap's thread (presses and
// releases) or the scheduler's (availability after a retry).

#include <functional>
#include <memory>
#include <mutex>

#include "DaxelCore/Dictation/DictationSettings.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelPlatform/Keys/KeyEventTap.hpp"

namespace daxel::dictation {

class DictationKeyMonitor {
public:
    static constexpr double retryInterval = 1.5;

    DictationKeyMonitor(std::shared_ptr<desktop::KeyEventTap> tap, Scheduler& scheduler);
    /// Removes the tap, as stop() does.
    ~DictationKeyMonitor();
    DictationKeyMonitor(const DictationKeyMonitor&) = delete;
    DictationKeyMonitor& operator=(const DictationKeyMonitor&) = delete;

    /// Watches `key` from now on, after stopping whatever was watched.
    void start(DictationKey key);
    /// Removes the tap and stops retrying; a key that was down is not reported released.
    void stop();

    void setOnPress(std::function<void()> callback);
    void setOnRelease(std::function<void()> callback);
    /// Called with the new value whenever isListening() changes.
    void setOnAvailabilityChange(std::function<void(bool)> callback);

    bool isListening() const;
    DictationKey key() const;
    bool isDown() const;

    bool hasInputMonitoringAccess();
    bool requestInputMonitoringAccess();

    /// One event of the tap.
    void receive(desktop::KeyTapEventType type, uint16_t keyCode, uint64_t flags);

    /// The modifier flag that tells whether the key is down.
    static uint64_t flag(DictationKey key);

private:
    struct Callbacks;
    void attach();
    void detach();
    void scheduleRetry();
    void retry();
    /// Sets isListening under the lock; answers whether it changed.
    bool setListeningLocked(bool listening);
    void announce(bool changed, bool listening);

    const std::shared_ptr<desktop::KeyEventTap> tap_;
    Scheduler& scheduler_;
    mutable std::mutex mutex_;
    std::function<void()> onPress_;
    std::function<void()> onRelease_;
    std::function<void(bool)> onAvailabilityChange_;
    bool isListening_ = false;
    DictationKey key_ = DictationKey::fn;
    bool isDown_ = false;
    bool installed_ = false;
    bool started_ = false;
    uint64_t retryGeneration_ = 0;
    TimerHandle retryTimer_;  // last: cancelled before the rest goes away
};

}  // namespace daxel::dictation
