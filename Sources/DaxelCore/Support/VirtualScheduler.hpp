#pragma once
// Time for tests: it stands still until the test advances it, so nothing in a test waits for
// real time to pass.

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <cstddef>
#include <mutex>

namespace daxel {

namespace detail {
class TimerQueue;
}
namespace ThreadSettling::detail {
class Step;
}

class VirtualScheduler final : public Scheduler {
public:
    explicit VirtualScheduler(Instant start = Instant{});
    ~VirtualScheduler() override;
    VirtualScheduler(const VirtualScheduler&) = delete;
    VirtualScheduler& operator=(const VirtualScheduler&) = delete;

    Instant now() const override;
    /// Blocks the calling thread until advance() reaches `deadline` (returns at once when it has
    /// passed); a stop on `token` ends the wait with CancellationError.
    void sleepUntil(Instant deadline, std::stop_token token) override;
    /// The action runs on the thread that calls advance().
    [[nodiscard]] TimerHandle schedule(Instant deadline, std::function<void()> action) override;

    /// Moves time forward to now() + `by`. Everything due on the way happens in time order (in
    /// registration order at equal moments), with now() standing at its moment: timers run on
    /// this thread; a sleeper is woken and given time to settle (see ThreadSettling) before
    /// anything later happens, so what it schedules or sleeps for next within the step happens
    /// in the same call. Throws std::logic_error when a woken thread does not settle within ten
    /// seconds of real time.
    void advance(Duration by);
    void advanceTo(Instant instant);

    /// Waits in real time until at least `count` threads sleep on this scheduler; false when
    /// that did not happen within `realLimit`. Lets a test wait for work to reach its sleep.
    bool waitForSleepers(std::size_t count,
                         std::chrono::steady_clock::duration realLimit = std::chrono::seconds(10)) const;
    std::size_t sleeperCount() const;

    /// From now on a moment is over only when the threads it woke through a stream value or
    /// started as a task have settled too (see ThreadSettling), so chains of consumers finish
    /// their reaction within the step that caused it.
    void setFollowsWokenThreads(bool follows) { followsWokenThreads_ = follows; }
    /// Runs `block` on this thread and waits until every thread it woke through a stream or
    /// started as a task has settled.
    void settle(const std::function<void()>& block);
    std::size_t pendingTimerCount() const;

private:
    std::shared_ptr<detail::TimerQueue> queue_;
    Instant now_;                  // guarded by the queue's mutex
    std::size_t sleepers_ = 0;     // guarded by the queue's mutex
    std::mutex advancing_;         // one advance at a time
    std::atomic<bool> followsWokenThreads_{false};

    void waitForStep(const std::shared_ptr<ThreadSettling::detail::Step>& step);
};

/// Wall time that follows a monotonic clock (typically a VirtualScheduler) from a start date.
class VirtualWallClock final : public WallClock {
public:
    VirtualWallClock(const MonotonicClock& clock, Date start)
        : clock_(clock), origin_(clock.now()), start_(start) {}

    Date now() const override {
        return start_.adding(std::chrono::duration<double>(clock_.now() - origin_).count());
    }

private:
    const MonotonicClock& clock_;
    MonotonicClock::Instant origin_;
    Date start_;
};

}  // namespace daxel
