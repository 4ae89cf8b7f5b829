#include "DaxelCore/Support/VirtualScheduler.hpp"

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/SchedulerQueue.hpp"
#include "DaxelCore/Support/ThreadSettling.hpp"

#include <stdexcept>

namespace daxel {

namespace detail {

/// A thread blocked in VirtualScheduler::sleepUntil; lives on that thread's stack.
struct VirtualSleeper {
    bool woken = false;
    std::shared_ptr<ThreadSettling::detail::Ticket> ticket;
    std::shared_ptr<ThreadSettling::detail::Step> step;
};

}  // namespace detail

namespace {
constexpr auto kSettleLimit = std::chrono::seconds(10);
}

VirtualScheduler::VirtualScheduler(Instant start)
    : queue_(std::make_shared<detail::TimerQueue>()), now_(start) {}

VirtualScheduler::~VirtualScheduler() { queue_->dropTimers(); }

MonotonicClock::Instant VirtualScheduler::now() const {
    std::lock_guard lock(queue_->mutex);
    return now_;
}

void VirtualScheduler::sleepUntil(Instant deadline, std::stop_token token) {
    checkCancellation(token);
    detail::VirtualSleeper sleeper;
    {
        std::unique_lock lock(queue_->mutex);
        if (deadline <= now_) return;
        const detail::QueueKey key = queue_->insertLocked(deadline, &sleeper);
        ++sleepers_;
        // Registered: a scheduler that woke this thread may now move on and will see this sleep.
        ThreadSettling::willBlock();
        queue_->changed.notify_all();
        if (!queue_->changed.wait(lock, token, [&] { return sleeper.woken; })) {
            queue_->items.erase(key);
            --sleepers_;
            lock.unlock();
            queue_->changed.notify_all();
            throw CancellationError();
        }
    }
    ThreadSettling::detail::adopt(std::move(sleeper.ticket), std::move(sleeper.step));
}

TimerHandle VirtualScheduler::schedule(Instant deadline, std::function<void()> action) {
    return TimerHandle(detail::TimerQueue::insertTimer(queue_, deadline, std::move(action)));
}

void VirtualScheduler::advance(Duration by) { advanceTo(now() + by); }

void VirtualScheduler::advanceTo(Instant target) {
    std::lock_guard serial(advancing_);
    for (;;) {
        std::unique_lock lock(queue_->mutex);
        auto first = queue_->items.begin();
        if (first == queue_->items.end() || first->first.at > target) {
            if (target > now_) now_ = target;
            return;
        }
        if (first->first.at > now_) now_ = first->first.at;
        detail::TimerQueue::Item item = std::move(first->second);
        queue_->items.erase(first);

        auto step = followsWokenThreads_.load() ? std::make_shared<ThreadSettling::detail::Step>() : nullptr;
        if (auto* timer = std::get_if<std::shared_ptr<detail::TimerEntry>>(&item)) {
            lock.unlock();
            {
                ThreadSettling::detail::StepScope scope(step);
                (*timer)->fire();
            }
            waitForStep(step);
            continue;
        }
        detail::VirtualSleeper* sleeper = std::get<detail::VirtualSleeper*>(item);
        auto ticket = step ? step->newTicket() : std::make_shared<ThreadSettling::detail::Ticket>();
        sleeper->ticket = ticket;
        sleeper->step = step;
        sleeper->woken = true;  // from here on the sleeper may return and its frame vanish
        --sleepers_;
        lock.unlock();
        queue_->changed.notify_all();
        if (!ticket->waitSettled(kSettleLimit))
            throw std::logic_error(
                "VirtualScheduler: a woken thread neither slept again, blocked in a settling wait nor ended");
        waitForStep(step);
    }
}

void VirtualScheduler::waitForStep(const std::shared_ptr<ThreadSettling::detail::Step>& step) {
    if (step && !step->waitAllSettled(kSettleLimit))
        throw std::logic_error(
            "VirtualScheduler: a thread woken through a stream or started as a task did not settle");
}

void VirtualScheduler::settle(const std::function<void()>& block) {
    auto step = std::make_shared<ThreadSettling::detail::Step>();
    {
        ThreadSettling::detail::StepScope scope(step);
        block();
    }
    waitForStep(step);
}

bool VirtualScheduler::waitForSleepers(std::size_t count, std::chrono::steady_clock::duration realLimit) const {
    std::unique_lock lock(queue_->mutex);
    return queue_->changed.wait_until(lock, std::chrono::steady_clock::now() + realLimit,
                                      [&] { return sleepers_ >= count; });
}

std::size_t VirtualScheduler::sleeperCount() const {
    std::lock_guard lock(queue_->mutex);
    return sleepers_;
}

std::size_t VirtualScheduler::pendingTimerCount() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->items.size() - sleepers_;
}

}  // namespace daxel
