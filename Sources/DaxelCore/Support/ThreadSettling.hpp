#pragma once
// How a thread woken by a virtual scheduler tells it that it has settled again.
//
// When a virtual scheduler wakes a sleeping thread it waits, before it moves time any further,
// until that thread has settled: it sleeps on a scheduler again, blocks in one of our waiting
// primitives (stream, lock, task join) or ends. That keeps a test's time steps deterministic even
// for loops that sleep, work and sleep again. A thread that blocks on anything else (a raw
// condition variable, a socket) announces it with willBlock().

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace daxel::ThreadSettling {

/// Called right before this thread blocks waiting for another thread. Cheap when no virtual
/// scheduler woke this thread.
void willBlock() noexcept;

namespace detail {

/// Held by a woken thread until it settles; the scheduler that woke it waits on it.
class Ticket {
public:
    void settle() noexcept;
    /// Waits up to `realLimit` of real time; false when the thread did not settle in time.
    bool waitSettled(std::chrono::steady_clock::duration realLimit);

private:
    std::mutex mutex_;
    std::condition_variable settled_;
    bool isSettled_ = false;
};

/// Gives this thread a ticket to settle (settling the one it held before, if any).
void adopt(std::shared_ptr<Ticket> ticket) noexcept;

}  // namespace detail

}  // namespace daxel::ThreadSettling
