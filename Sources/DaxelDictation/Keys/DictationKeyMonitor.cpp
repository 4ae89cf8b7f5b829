#include "DaxelDictation/Keys/DictationKeyMonitor.hpp"

#include <chrono>

namespace daxel::dictation {

using desktop::KeyTapEventType;
using desktop::ModifierFlag::alternate;
using desktop::ModifierFlag::command;
using desktop::ModifierFlag::control;
using desktop::ModifierFlag::secondaryFn;

DictationKeyMonitor::DictationKeyMonitor(std::shared_ptr<desktop::KeyEventTap> tap, Scheduler& scheduler)
    : tap_(std::move(tap)), scheduler_(scheduler) {}

DictationKeyMonitor::~DictationKeyMonitor() {
    {
        std::lock_guard lock(mutex_);
        onAvailabilityChange_ = nullptr;
    }
    stop();
}

uint64_t DictationKeyMonitor::flag(DictationKey key) {
    switch (key) {
        case DictationKey::fn: return secondaryFn;
        case DictationKey::rightOption: return alternate;
        case DictationKey::rightCommand: return command;
        case DictationKey::rightControl: return control;
    }
    return 0;
}

void DictationKeyMonitor::setOnPress(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    onPress_ = std::move(callback);
}
void DictationKeyMonitor::setOnRelease(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    onRelease_ = std::move(callback);
}
void DictationKeyMonitor::setOnAvailabilityChange(std::function<void(bool)> callback) {
    std::lock_guard lock(mutex_);
    onAvailabilityChange_ = std::move(callback);
}

bool DictationKeyMonitor::isListening() const {
    std::lock_guard lock(mutex_);
    return isListening_;
}
DictationKey DictationKeyMonitor::key() const {
    std::lock_guard lock(mutex_);
    return key_;
}
bool DictationKeyMonitor::isDown() const {
    std::lock_guard lock(mutex_);
    return isDown_;
}

bool DictationKeyMonitor::hasInputMonitoringAccess() { return tap_->hasListenAccess(); }
bool DictationKeyMonitor::requestInputMonitoringAccess() { return tap_->requestListenAccess(); }

bool DictationKeyMonitor::setListeningLocked(bool listening) {
    if (isListening_ == listening) return false;
    isListening_ = listening;
    return true;
}

void DictationKeyMonitor::announce(bool changed, bool listening) {
    if (!changed) return;
    std::function<void(bool)> callback;
    {
        std::lock_guard lock(mutex_);
        callback = onAvailabilityChange_;
    }
    if (callback) callback(listening);
}

void DictationKeyMonitor::start(DictationKey key) {
    stop();
    {
        std::lock_guard lock(mutex_);
        key_ = key;
        started_ = true;
    }
    attach();
    if (!isListening()) scheduleRetry();
}

void DictationKeyMonitor::stop() {
    TimerHandle timer;
    {
        std::lock_guard lock(mutex_);
        started_ = false;
        ++retryGeneration_;
        timer = std::move(retryTimer_);
    }
    timer.cancel();
    detach();
    std::lock_guard lock(mutex_);
    isDown_ = false;
}

void DictationKeyMonitor::attach() {
    DictationKey key;
    {
        std::lock_guard lock(mutex_);
        if (installed_) return;
        key = key_;
    }
    // Menu opens the focused application's context menu: its presses go to dictation alone. The
    // modifier keys do nothing by themselves and stay everyone's (Right Alt is AltGr on many
    // layouts).
    tap_->setTakenKey(key == DictationKey::fn ? std::optional<uint16_t>(keyCode(key)) : std::nullopt);
    const bool made = tap_->install([this](const desktop::KeyTapEvent& event) { receive(event.type, event.keyCode, event.flags); });
    bool changed;
    {
        std::lock_guard lock(mutex_);
        installed_ = made;
        changed = setListeningLocked(made);
    }
    announce(changed, made);
}

void DictationKeyMonitor::detach() {
    bool wasInstalled;
    {
        std::lock_guard lock(mutex_);
        wasInstalled = installed_;
    }
    if (wasInstalled) tap_->remove();
    tap_->setTakenKey(std::nullopt);
    bool changed;
    {
        std::lock_guard lock(mutex_);
        installed_ = false;
        changed = setListeningLocked(false);
    }
    announce(changed, false);
}

void DictationKeyMonitor::scheduleRetry() {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    const uint64_t generation = ++retryGeneration_;
    retryTimer_ = scheduler_.scheduleAfter(
        std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(retryInterval)), [this, generation] {
            {
                std::lock_guard lock(mutex_);
                if (generation != retryGeneration_ || !started_ || isListening_) return;
            }
            retry();
        });
}

void DictationKeyMonitor::retry() {
    attach();
    if (!isListening()) scheduleRetry();
}

void DictationKeyMonitor::receive(KeyTapEventType type, uint16_t keyCode, uint64_t flags) {
    std::function<void()> callback;
    if (type == KeyTapEventType::tapDisabledByTimeout || type == KeyTapEventType::tapDisabledByUserInput) {
        tap_->enable();
        std::lock_guard lock(mutex_);
        if (isDown_) {
            isDown_ = false;
            callback = onRelease_;
        }
    } else if (type == KeyTapEventType::flagsChanged) {
        std::lock_guard lock(mutex_);
        const bool pressed = (flags & flag(key_)) != 0;
        if (keyCode != daxel::keyCode(key_) || pressed == isDown_) return;
        isDown_ = pressed;
        callback = pressed ? onPress_ : onRelease_;
    }
    if (callback) callback();
}

}  // namespace daxel::dictation
