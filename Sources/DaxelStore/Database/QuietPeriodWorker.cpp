#include "DaxelStore/Database/QuietPeriodWorker.hpp"

#include <algorithm>

#include "DaxelCore/Support/ThreadSettling.hpp"

namespace daxel {

QuietPeriodWorker::QuietPeriodWorker(std::shared_ptr<Scheduler> scheduler, MonotonicClock::Duration quiet,
                                     std::function<bool(std::stop_token)> action,
                                     std::optional<MonotonicClock::Duration> longestWait)
    : scheduler_(std::move(scheduler)), quiet_(quiet), action_(std::move(action)), longestWait_(longestWait) {
    thread_ = std::jthread([this](std::stop_token token) { loop(token); });
}

QuietPeriodWorker::~QuietPeriodWorker() { stop(); }

void QuietPeriodWorker::stop() {
    thread_.request_stop();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void QuietPeriodWorker::request() {
    {
        std::lock_guard lock(mutex_);
        lastRequest_ = scheduler_->now();
        if (!requested_) firstRequest_ = lastRequest_;
        requested_ = true;
    }
    wake_.notify_all();
}

MonotonicClock::Instant QuietPeriodWorker::dueLocked() const {
    const auto quietEnd = lastRequest_ + quiet_;
    if (!longestWait_) return quietEnd;
    return std::min(quietEnd, firstRequest_ + *longestWait_);
}

void QuietPeriodWorker::loop(std::stop_token token) {
    while (!token.stop_requested()) {
        MonotonicClock::Instant due;
        {
            std::unique_lock lock(mutex_);
            ThreadSettling::willBlock();
            if (!wake_.wait(lock, token, [&] { return requested_; })) return;
            due = dueLocked();
        }
        try {
            scheduler_->sleepUntil(due, token);
        } catch (const CancellationError&) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (dueLocked() > scheduler_->now()) continue;  // asked again meanwhile
            requested_ = false;
        }
        bool finished = false;
        try {
            finished = action_(token);
        } catch (...) {
        }
        if (!finished && !token.stop_requested()) request();
    }
}

}  // namespace daxel
