#include "DaxelUI/Input/KeyReleaseTracker.hpp"

#include <algorithm>

namespace daxel::ui {

KeyReleaseTracker::KeyReleaseTracker(MainActor& mainActor, Scheduler& scheduler, MonotonicClock::Duration timeout)
    : timeout_(timeout), mainActor_(mainActor), scheduler_(scheduler) {}

void KeyReleaseTracker::keyDown(uint16_t key) { pressed_.insert(key); }

bool KeyReleaseTracker::waitsForHeldKey(const Waiter& waiter) const {
    return std::any_of(waiter.keys.begin(), waiter.keys.end(), [&](uint16_t k) { return pressed_.contains(k); });
}

void KeyReleaseTracker::keyUp(uint16_t key) {
    pressed_.erase(key);
    std::vector<Waiter> released;
    std::vector<Waiter> rest;
    for (auto& waiter : waiters_) (waitsForHeldKey(waiter) ? rest : released).push_back(std::move(waiter));
    waiters_ = std::move(rest);
    resume(std::move(released), true);
}

void KeyReleaseTracker::waitForRelease(Keys keys, Completion done) {
    Waiter waiter{UUID::make(), std::move(keys), std::move(done), {}};
    if (!waitsForHeldKey(waiter)) return waiter.continuation(true);
    std::weak_ptr<KeyReleaseTracker*> weak = self_;
    waiter.timer = scheduler_.scheduleAfter(timeout_, [weak, id = waiter.id, actor = &mainActor_] {
        actor->post([weak, id] {
            if (auto self = weak.lock()) (*self)->expire(id);
        });
    });
    waiters_.push_back(std::move(waiter));
}

void KeyReleaseTracker::expire(const UUID& id) {
    auto it = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.id == id; });
    if (it == waiters_.end()) return;
    Waiter waiter = std::move(*it);
    waiters_.erase(it);
    // The key-ups never came (the keys went up while another window had the keyboard).
    for (uint16_t k : waiter.keys) pressed_.erase(k);
    std::vector<Waiter> expired;
    expired.push_back(std::move(waiter));
    resume(std::move(expired), false);
}

void KeyReleaseTracker::reset() {
    pressed_.clear();
    resume(std::exchange(waiters_, {}), false);
}

void KeyReleaseTracker::resume(std::vector<Waiter> waiters, bool value) {
    // The waiting callers run after this operation, on the main actor, in list order.
    for (auto& waiter : waiters) {
        waiter.timer = TimerHandle();
        mainActor_.post([done = std::move(waiter.continuation), value] { done(value); });
    }
}

}  // namespace daxel::ui
