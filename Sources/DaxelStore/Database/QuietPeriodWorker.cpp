#include "DaxelStore/Database/QuietPeriodWorker.hpp"

#include "DaxelCore/Support/ThreadSettling.hpp"

namespace daxel {

QuietPeriodWorker::QuietPeriodWorker(std::shared_ptr<Scheduler> scheduler, MonotonicClock::Duration quiet,
                                     std::function<bool(std::stop_token)> action)
    : scheduler_(std::move(scheduler)), quiet_(quiet), action_(std::move(action)) {
    thread_ = std::jthread([this](std::stop_token token) { loop(token); });
}

QuietPeriodWorker::~QuietPeriodWorker() {
    thread_.request_stop();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void QuietPeriodWorker::request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
        lastRequest_ = scheduler_->now();
    }
    wake_.notify_all();
}

void QuietPeriodWorker::loop(std::stop_token token) {
    while (!token.stop_requested()) {
        MonotonicClock::Instant due;
        {
            std::unique_lock lock(mutex_);
            ThreadSettling::willBlock();
            if (!wake_.wait(lock, token, [&] { return requested_; })) return;
            due = lastRequest_ + quiet_;
        }
        try {
            scheduler_->sleepUntil(due, token);
        } catch (const CancellationError&) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (lastRequest_ + quiet_ > scheduler_->now()) continue;  // asked again meanwhile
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
