#include "DaxelCore/Support/Scheduler.hpp"

#include "DaxelCore/Support/SchedulerQueue.hpp"

#include <thread>
#include <vector>

namespace daxel {

namespace detail {

void TimerEntry::attach(std::weak_ptr<TimerQueue> queue, QueueKey key) {
    std::lock_guard lock(mutex_);
    queue_ = std::move(queue);
    key_ = key;
}

void TimerEntry::fire() noexcept {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::pending) return;
        state_ = State::running;
        runner_ = std::this_thread::get_id();
        action = std::move(action_);
    }
    action();
    action = nullptr;  // the captures go before cancel() may return
    {
        std::lock_guard lock(mutex_);
        state_ = State::finished;
    }
    done_.notify_all();
}

bool TimerEntry::cancel() noexcept {
    std::unique_lock lock(mutex_);
    if (state_ == State::running) {
        if (runner_ != std::this_thread::get_id()) done_.wait(lock, [&] { return state_ != State::running; });
        return false;
    }
    if (state_ != State::pending) return false;
    state_ = State::cancelled;
    std::function<void()> action = std::move(action_);
    std::shared_ptr<TimerQueue> queue = queue_.lock();
    const QueueKey key = key_;
    lock.unlock();
    if (queue) queue->removeTimer(key, this);
    return true;  // the action's captures go here, outside every lock
}

bool TimerEntry::isPending() noexcept {
    std::lock_guard lock(mutex_);
    return state_ == State::pending;
}

QueueKey TimerQueue::insertLocked(MonotonicClock::Instant at, Item item) {
    const QueueKey key{at, nextSequence_++};
    items.emplace(key, std::move(item));
    return key;
}

std::shared_ptr<TimerEntry> TimerQueue::insertTimer(const std::shared_ptr<TimerQueue>& queue,
                                                    MonotonicClock::Instant at, std::function<void()> action) {
    auto entry = std::make_shared<TimerEntry>(std::move(action));
    {
        std::lock_guard lock(queue->mutex);
        entry->attach(queue, queue->insertLocked(at, entry));
    }
    queue->changed.notify_all();
    return entry;
}

void TimerQueue::removeTimer(QueueKey key, const TimerEntry* entry) {
    std::shared_ptr<TimerEntry> removed;  // released after the lock
    {
        std::lock_guard lock(mutex);
        auto it = items.find(key);
        if (it == items.end()) return;
        auto* timer = std::get_if<std::shared_ptr<TimerEntry>>(&it->second);
        if (timer == nullptr || timer->get() != entry) return;
        removed = std::move(*timer);
        items.erase(it);
    }
    changed.notify_all();
}

void TimerQueue::dropTimers() {
    std::vector<std::shared_ptr<TimerEntry>> dropped;
    {
        std::lock_guard lock(mutex);
        for (auto it = items.begin(); it != items.end();) {
            if (auto* timer = std::get_if<std::shared_ptr<TimerEntry>>(&it->second)) {
                dropped.push_back(std::move(*timer));
                it = items.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& entry : dropped) entry->cancel();
}

}  // namespace detail

// MARK: TimerHandle

TimerHandle::TimerHandle() noexcept = default;
TimerHandle::TimerHandle(std::shared_ptr<detail::TimerEntry> entry) noexcept : entry_(std::move(entry)) {}
TimerHandle::TimerHandle(TimerHandle&& other) noexcept = default;

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept {
    if (this != &other) {
        cancel();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

TimerHandle::~TimerHandle() { cancel(); }

bool TimerHandle::cancel() noexcept { return entry_ && entry_->cancel(); }

bool TimerHandle::isPending() const noexcept { return entry_ && entry_->isPending(); }

// MARK: Scheduler

void Scheduler::sleep(Duration duration, std::stop_token token) { sleepUntil(instantAfter(duration), std::move(token)); }

TimerHandle Scheduler::scheduleAfter(Duration delay, std::function<void()> action) {
    return schedule(instantAfter(delay), std::move(action));
}

MonotonicClock::Instant Scheduler::instantAfter(Duration duration) const {
    const Instant start = now();
    if (duration > Duration::zero() && start.time_since_epoch() > Duration::max() - duration) return Instant::max();
    return start + duration;
}

// MARK: Deadline

Deadline::Deadline(Scheduler& scheduler, MonotonicClock::Instant instant, std::stop_token parent)
    : clock_(scheduler), instant_(instant) {
    if (parent.stop_possible()) parentLink_.emplace(std::move(parent), source_);
    if (instant_ <= scheduler.now()) {
        expire();
    } else {
        timer_ = scheduler.schedule(instant_, [this] { expire(); });
    }
}

Deadline::Deadline(Scheduler& scheduler, MonotonicClock::Duration after, std::stop_token parent)
    : Deadline(scheduler, scheduler.instantAfter(after), std::move(parent)) {}

MonotonicClock::Duration Deadline::remaining() const {
    const auto left = instant_ - clock_.now();
    return left > MonotonicClock::Duration::zero() ? left : MonotonicClock::Duration::zero();
}

void Deadline::expire() {
    expired_.store(true);
    source_.request_stop();
}

// MARK: SystemScheduler

struct SystemScheduler::Impl {
    std::shared_ptr<detail::TimerQueue> queue = std::make_shared<detail::TimerQueue>();
    std::once_flag started;
    std::jthread worker;

    static void run(const std::shared_ptr<detail::TimerQueue>& q, std::stop_token stop) {
        std::unique_lock lock(q->mutex);
        while (!stop.stop_requested()) {
            if (q->items.empty()) {
                q->changed.wait(lock, stop, [&] { return !q->items.empty(); });
                continue;
            }
            const detail::QueueKey first = q->items.begin()->first;
            if (first.at > std::chrono::steady_clock::now()) {
                q->changed.wait_until(lock, stop, first.at,
                                      [&] { return q->items.empty() || q->items.begin()->first != first; });
                continue;
            }
            auto entry = std::get<std::shared_ptr<detail::TimerEntry>>(std::move(q->items.begin()->second));
            q->items.erase(q->items.begin());
            lock.unlock();
            entry->fire();
            entry.reset();
            lock.lock();
        }
    }
};

SystemScheduler::SystemScheduler() : impl_(std::make_unique<Impl>()) {}

SystemScheduler::~SystemScheduler() {
    if (impl_->worker.joinable()) {
        impl_->worker.request_stop();
        impl_->worker.join();
    }
    impl_->queue->dropTimers();
}

MonotonicClock::Instant SystemScheduler::now() const { return std::chrono::steady_clock::now(); }

void SystemScheduler::sleepUntil(Instant deadline, std::stop_token token) {
    checkCancellation(token);
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_until(lock, token, deadline, [] { return false; });
    checkCancellation(token);
}

TimerHandle SystemScheduler::schedule(Instant deadline, std::function<void()> action) {
    std::call_once(impl_->started, [this] {
        impl_->worker = std::jthread([q = impl_->queue](std::stop_token stop) { Impl::run(q, std::move(stop)); });
    });
    return TimerHandle(detail::TimerQueue::insertTimer(impl_->queue, deadline, std::move(action)));
}

}  // namespace daxel
