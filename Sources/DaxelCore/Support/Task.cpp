#include "DaxelCore/Support/Task.hpp"

#include <limits>
#include <stdexcept>
#include <vector>

namespace daxel {

namespace detail {

TaskThread::TaskThread(std::function<void(std::stop_token)> run, std::stop_token parent)
    : thread_([handoff = std::make_shared<ThreadSettling::detail::Handoff>(ThreadSettling::detail::Handoff::forWakee()),
               run = std::move(run)](std::stop_token token) mutable {
          // Within the starter's step, if it has one, until this thread first settles.
          handoff->adoptHere();
          handoff.reset();
          run(std::move(token));
      }) {
    if (parent.stop_possible()) parentLink_.emplace(std::move(parent), thread_.get_stop_source());
}

TaskThread::~TaskThread() {
    parentLink_.reset();
    thread_.request_stop();
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace detail

TaskGroup::TaskGroup(std::stop_token parent) : TaskGroup(std::numeric_limits<std::size_t>::max(), std::move(parent)) {}

TaskGroup::TaskGroup(std::size_t maxConcurrent, std::stop_token parent)
    : TaskGroup(maxConcurrent, std::chrono::milliseconds(0), std::move(parent)) {}

TaskGroup::TaskGroup(std::size_t maxConcurrent, std::chrono::milliseconds keepIdle, std::stop_token parent)
    : maxConcurrent_(maxConcurrent), keepIdle_(keepIdle) {
    if (maxConcurrent == 0) throw std::invalid_argument("TaskGroup: at least one child must be able to run");
    if (parent.stop_possible()) parentLink_.emplace(std::move(parent), source_);
}

TaskGroup::~TaskGroup() {
    parentLink_.reset();
    source_.request_stop();
    joinAll(true);
}

void TaskGroup::add(std::function<void(std::stop_token)> child) {
    std::list<Worker> reaped;  // joined after the lock
    std::lock_guard lock(mutex_);
    if (source_.stop_requested()) return;
    queue_.push_back(std::move(child));
    ++added_;
    if (running_ >= maxConcurrent_) return;
    if (waiting_ > handed_) {
        // A waiting worker takes the child; it counts as running from now on.
        ++handed_;
        ++running_;
        workAdded_.notify_one();
        return;
    }
    for (auto it = workers_.begin(); it != workers_.end();) {
        auto current = it++;
        if (current->done) reaped.splice(reaped.end(), workers_, current);
    }
    Worker& worker = workers_.emplace_back();
    try {
        worker.thread = std::jthread([this, &worker] { work(&worker); });
    } catch (...) {
        workers_.pop_back();
        queue_.pop_back();
        --added_;
        throw;
    }
    ++running_;
}

void TaskGroup::work(Worker* self) {
    const std::stop_token token = source_.get_token();
    for (;;) {
        std::function<void(std::stop_token)> child;
        {
            std::list<std::function<void(std::stop_token)>> dropped;  // released after the lock
            std::unique_lock lock(mutex_);
            if (token.stop_requested()) {
                dropped.swap(queue_);
                ended_ += dropped.size();
                if (!dropped.empty()) idle_.notify_all();
            }
            if (queue_.empty()) {
                --running_;
                idle_.notify_all();
                if (!waitForWork(lock, token)) {
                    self->done = true;
                    idle_.notify_all();
                    return;
                }
                continue;
            }
            child = std::move(queue_.front());
            queue_.pop_front();
        }
        std::exception_ptr error;
        try {
            child(token);
        } catch (...) {
            error = std::current_exception();
        }
        child = nullptr;  // its captures go before the child counts as ended
        {
            std::lock_guard lock(mutex_);
            if (error && !firstError_) firstError_ = error;
            ++ended_;
            idle_.notify_all();
        }
        if (error) source_.request_stop();
    }
}

bool TaskGroup::waitForWork(std::unique_lock<std::mutex>& lock, const std::stop_token& token) {
    if (keepIdle_.count() <= 0 || token.stop_requested()) return false;
    ++waiting_;
    ThreadSettling::willBlock();
    // A stop wakes the worker; a child handed to it meanwhile is then dropped at the loop's top.
    const bool handed = workAdded_.wait_for(lock, token, keepIdle_, [&] { return handed_ > 0; });
    --waiting_;
    if (!handed) return false;
    --handed_;
    return true;
}

void TaskGroup::joinAll(bool everyWorker) {
    std::list<Worker> finished;
    {
        std::unique_lock lock(mutex_);
        ThreadSettling::willBlock();
        idle_.wait(lock, [&] {
            if (running_ > 0) return false;
            if (!everyWorker) return true;
            for (const auto& worker : workers_)
                if (!worker.done) return false;
            return true;
        });
        for (auto it = workers_.begin(); it != workers_.end();) {
            auto current = it++;
            if (current->done) finished.splice(finished.end(), workers_, current);
        }
    }
    // Each of them has left its loop; joining only waits for its thread to end.
}

bool TaskGroup::waitForNextChild() {
    std::unique_lock lock(mutex_);
    ThreadSettling::willBlock();
    idle_.wait(lock, [&] { return firstError_ || ended_ > reported_ || added_ == reported_; });
    if (firstError_) std::rethrow_exception(firstError_);
    if (ended_ == reported_) return false;
    ++reported_;
    return true;
}

void TaskGroup::wait() {
    joinAll();
    std::lock_guard lock(mutex_);
    if (firstError_) std::rethrow_exception(firstError_);
}

}  // namespace daxel
