#pragma once
// Internal to the schedulers: the ordered queue of timers (and, for the virtual scheduler,
// sleepers) and the shared state of one timer.

#include "DaxelCore/Support/MonotonicClock.hpp"

#include <compare>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

namespace daxel::detail {

/// Queue order: by moment, then by registration.
struct QueueKey {
    MonotonicClock::Instant at;
    std::uint64_t sequence = 0;
    friend auto operator<=>(const QueueKey&, const QueueKey&) = default;
};

class TimerQueue;
struct VirtualSleeper;

class TimerEntry {
public:
    explicit TimerEntry(std::function<void()> action) : action_(std::move(action)) {}

    /// Set once when the entry enters its queue, before anyone can cancel it.
    void attach(std::weak_ptr<TimerQueue> queue, QueueKey key);
    /// Runs the action unless it was cancelled; the scheduler calls it after taking the entry
    /// out of the queue, without holding the queue's lock.
    void fire() noexcept;
    bool cancel() noexcept;
    bool isPending() noexcept;

private:
    enum class State { pending, running, finished, cancelled };

    std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::pending;
    std::thread::id runner_;
    std::function<void()> action_;
    std::weak_ptr<TimerQueue> queue_;
    QueueKey key_;
};

class TimerQueue {
public:
    using Item = std::variant<std::shared_ptr<TimerEntry>, VirtualSleeper*>;

    std::mutex mutex;
    std::condition_variable_any changed;
    std::map<QueueKey, Item> items;  // guarded by mutex

    /// Adds an item; the caller holds `mutex`.
    QueueKey insertLocked(MonotonicClock::Instant at, Item item);
    /// Adds a timer and returns the owner's handle to it; takes `mutex`.
    static std::shared_ptr<TimerEntry> insertTimer(const std::shared_ptr<TimerQueue>& queue,
                                                   MonotonicClock::Instant at, std::function<void()> action);
    /// Takes a cancelled timer out; takes `mutex`.
    void removeTimer(QueueKey key, const TimerEntry* entry);
    /// Cancels every timer still waiting (a scheduler going away); takes `mutex`.
    void dropTimers();

private:
    std::uint64_t nextSequence_ = 0;
};

}  // namespace daxel::detail
