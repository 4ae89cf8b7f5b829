#pragma once
// Which keys are held down in the panel window, and a wait, with a time limit, until a set of
// them has been released, so that nothing happens while keys of a chord are still down.

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace daxel::ui {

class KeyReleaseTracker {
public:
    using Keys = std::set<uint16_t>;
    /// Receives true when the keys were released, false on a timeout or a reset.
    using Completion = std::function<void(bool released)>;

    KeyReleaseTracker(MainActor& mainActor, Scheduler& scheduler, MonotonicClock::Duration timeout);
    KeyReleaseTracker(const KeyReleaseTracker&) = delete;
    KeyReleaseTracker& operator=(const KeyReleaseTracker&) = delete;

    void keyDown(uint16_t key);
    /// Forgets the key and releases every waiter none of whose keys is held any more.
    void keyUp(uint16_t key);
    bool isHeld(uint16_t key) const { return pressed_.contains(key); }

    /// Calls `done` with true at once when none of `keys` is held; otherwise it is called later
    /// on the main actor, once.
    void waitForRelease(Keys keys, Completion done);
    /// Forgets every held key and releases every waiter with false.
    void reset();

private:
    struct Waiter {
        UUID id;
        Keys keys;
        Completion continuation;
        TimerHandle timer;
    };

    void expire(const UUID& id);
    bool waitsForHeldKey(const Waiter& waiter) const;
    void resume(std::vector<Waiter> waiters, bool value);

    Keys pressed_;
    std::vector<Waiter> waiters_;
    MonotonicClock::Duration timeout_;
    MainActor& mainActor_;
    Scheduler& scheduler_;
    std::shared_ptr<KeyReleaseTracker*> self_ = std::make_shared<KeyReleaseTracker*>(this);
};

}  // namespace daxel::ui
