#pragma once
// Monotonic time with sleeping, one-shot timers and deadlines. Logic takes a Scheduler; the
// programs pass a SystemScheduler and tests a VirtualScheduler, whose time moves only when the
// test moves it.

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/MonotonicClock.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace daxel {

namespace detail {
class TimerEntry;
}

/// The owner's hold on a one-shot timer. Dropping the handle cancels the timer.
class TimerHandle {
public:
    TimerHandle() noexcept;
    explicit TimerHandle(std::shared_ptr<detail::TimerEntry> entry) noexcept;
    TimerHandle(TimerHandle&& other) noexcept;
    /// Cancels the timer this handle held before taking over the other one.
    TimerHandle& operator=(TimerHandle&& other) noexcept;
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle();

    /// Stops the timer. True when its action had not started and now never will. When the
    /// action is running on another thread, waits until it has returned, so after cancel() the
    /// action is neither running nor going to run (called from inside the action, it returns at
    /// once).
    bool cancel() noexcept;
    /// True while the action is still waiting for its moment.
    bool isPending() const noexcept;

private:
    std::shared_ptr<detail::TimerEntry> entry_;
};

class Scheduler : public MonotonicClock {
public:
    /// Blocks until `deadline`. Throws CancellationError when a stop is requested on `token`
    /// before or during the wait.
    virtual void sleepUntil(Instant deadline, std::stop_token token) = 0;
    void sleep(Duration duration, std::stop_token token);

    /// Runs `action` once at `deadline` (at once when it has passed) on the scheduler's own
    /// thread. Actions must be short and must not throw; hand longer work to a task.
    [[nodiscard]] virtual TimerHandle schedule(Instant deadline, std::function<void()> action) = 0;
    [[nodiscard]] TimerHandle scheduleAfter(Duration delay, std::function<void()> action);

    /// now() plus `duration`, saturating instead of overflowing.
    Instant instantAfter(Duration duration) const;
};

/// A stop token that trips at a moment on a scheduler, or earlier when the parent token stops.
/// Any wait that takes a stop token gets a timeout from it; hasExpired() tells a timeout from a
/// cancellation.
class Deadline {
public:
    Deadline(Scheduler& scheduler, MonotonicClock::Instant instant, std::stop_token parent = {});
    Deadline(Scheduler& scheduler, MonotonicClock::Duration after, std::stop_token parent = {});
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    MonotonicClock::Instant instant() const { return instant_; }
    std::stop_token token() const { return source_.get_token(); }
    /// True once the moment has come (not when only the parent was stopped).
    bool hasExpired() const { return expired_.load(); }
    /// The time left, zero once the moment has passed.
    MonotonicClock::Duration remaining() const;

private:
    void expire();

    const MonotonicClock& clock_;
    MonotonicClock::Instant instant_;
    std::stop_source source_;
    std::atomic<bool> expired_{false};
    std::optional<StopLink> parentLink_;
    TimerHandle timer_;  // last: cancelled (and its action finished) before the rest goes away
};

/// Real time: the steady clock, sleeps on a condition variable, timers on one worker thread that
/// starts with the first timer. Destroying it drops the timers that have not fired.
class SystemScheduler final : public Scheduler {
public:
    SystemScheduler();
    ~SystemScheduler() override;
    SystemScheduler(const SystemScheduler&) = delete;
    SystemScheduler& operator=(const SystemScheduler&) = delete;

    Instant now() const override;
    void sleepUntil(Instant deadline, std::stop_token token) override;
    [[nodiscard]] TimerHandle schedule(Instant deadline, std::function<void()> action) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace daxel
