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
#include <vector>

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

/// One moment of a virtual scheduler that follows the threads it wakes through streams and new
/// tasks: every ticket handed out within it, which the scheduler waits for before it moves on.
class Step {
public:
    std::shared_ptr<Ticket> newTicket();
    /// Waits until every ticket of the step, those added meanwhile included, has settled; false
    /// when one did not within `realLimit`.
    bool waitAllSettled(std::chrono::steady_clock::duration realLimit);

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Ticket>> tickets_;
};

/// Gives this thread a ticket to settle (settling the one it held before, if any). With a step,
/// the threads this one wakes before it settles belong to the same step.
void adopt(std::shared_ptr<Ticket> ticket, std::shared_ptr<Step> step = nullptr) noexcept;

/// The step this thread works in: the one whose action it runs, or whose ticket it holds.
std::shared_ptr<Step> currentStep() noexcept;

/// Makes `step` this thread's step for its lifetime (the scheduler's own thread, while it runs an
/// action or a test's block).
class StepScope {
public:
    explicit StepScope(std::shared_ptr<Step> step) noexcept;
    ~StepScope();
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    std::shared_ptr<Step> previous_;
};

/// A ticket of this thread's step for a thread it is about to wake (a stream consumer, a new
/// task); none outside a step.
std::shared_ptr<Ticket> ticketForWakee();

/// A ticket passed to the thread that will wake: adopted there, or settled when dropped unused.
class Handoff {
public:
    Handoff() = default;
    /// A handoff within this thread's step; empty outside a step.
    static Handoff forWakee();
    Handoff(Handoff&& other) noexcept = default;
    Handoff& operator=(Handoff&& other) noexcept {
        if (this != &other) {
            release();
            ticket_ = std::move(other.ticket_);
            step_ = std::move(other.step_);
        }
        return *this;
    }
    ~Handoff() { release(); }
    /// Makes the calling thread the holder of the ticket.
    void adoptHere() noexcept;

private:
    void release() noexcept {
        if (auto t = std::move(ticket_)) t->settle();
        step_.reset();
    }
    std::shared_ptr<Ticket> ticket_;
    std::shared_ptr<Step> step_;
};

}  // namespace detail

}  // namespace daxel::ThreadSettling
