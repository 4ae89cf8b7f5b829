#include "DaxelCore/Support/FifoMutex.hpp"

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/ThreadSettling.hpp"

namespace daxel {

void FifoMutex::lock() { lock(std::stop_token{}); }

void FifoMutex::lock(std::stop_token token) {
    std::unique_lock guard(mutex_);
    checkCancellation(token);
    if (!locked_ && waiters_.empty()) {
        locked_ = true;
        return;
    }
    Waiter waiter;
    const auto place = waiters_.insert(waiters_.end(), &waiter);
    ThreadSettling::willBlock();
    if (!waiter.handedOver.wait(guard, token, [&] { return waiter.granted; })) {
        waiters_.erase(place);
        throw CancellationError();
    }
    // unlock() took this caller out of the queue when it handed the lock over.
}

bool FifoMutex::try_lock() {
    std::lock_guard guard(mutex_);
    if (locked_ || !waiters_.empty()) return false;
    locked_ = true;
    return true;
}

void FifoMutex::unlock() {
    std::lock_guard guard(mutex_);
    if (waiters_.empty()) {
        locked_ = false;
        return;
    }
    Waiter* next = waiters_.front();
    waiters_.pop_front();
    next->granted = true;  // locked_ stays set: the lock passes straight to the next caller
    next->handedOver.notify_one();
}

std::size_t FifoMutex::waiterCount() const {
    std::lock_guard guard(mutex_);
    return waiters_.size();
}

}  // namespace daxel
