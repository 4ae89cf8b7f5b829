#pragma once
// A lock handed over strictly in arrival order: whole operations run one at a time, and the
// callers waiting for it get it in the order they asked, with no gap in which a newcomer could
// take it first. Meets Lockable, so std::lock_guard and std::unique_lock work with it.

#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <stop_token>

namespace daxel {

class FifoMutex {
public:
    FifoMutex() = default;
    FifoMutex(const FifoMutex&) = delete;
    FifoMutex& operator=(const FifoMutex&) = delete;

    /// Waits for the lock; a waiting caller cannot be taken out of the queue.
    void lock();
    /// Waits for the lock; a stop on `token` before it is handed over takes this caller out of
    /// the queue and throws CancellationError.
    void lock(std::stop_token token);
    /// Takes the lock only when it is free and nobody waits for it.
    bool try_lock();
    /// Hands the lock to the longest waiting caller, or frees it.
    void unlock();

    std::size_t waiterCount() const;

private:
    struct Waiter {
        std::condition_variable_any handedOver;
        bool granted = false;
    };

    mutable std::mutex mutex_;
    bool locked_ = false;
    std::list<Waiter*> waiters_;  // in arrival order
};

}  // namespace daxel
