#pragma once
// A main actor whose queue the test runs on its own thread, waiting for work when the queue is
// empty, so that work posted from other threads (blocking calls, stream consumers) can be
// awaited on a condition.

#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace daxel::test {

class PumpedMainActor final : public ui::MainActor {
public:
    ~PumpedMainActor() override {
        background_.wait();
        drain();
    }
    void post(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        posted_.notify_all();
    }
    bool isMain() const override { return std::this_thread::get_id() == thread_; }

    std::size_t drain() {
        std::size_t ran = 0;
        while (auto work = take(false)) {
            (*work)();
            ++ran;
        }
        return ran;
    }
    /// Runs queued work, waiting for more, until `done` holds.
    void runUntil(const std::function<bool()>& done) {
        while (!done())
            if (auto work = take(true)) (*work)();
    }
    /// Waits for every blocking call, runs what they queued, and repeats until nothing is left.
    void drainUntilIdle() {
        do {
            background_.wait();
        } while (drain() > 0);
    }

private:
    std::optional<std::function<void()>> take(bool wait) {
        std::unique_lock lock(mutex_);
        if (wait) posted_.wait(lock, [&] { return !queue_.empty(); });
        if (queue_.empty()) return std::nullopt;
        auto work = std::move(queue_.front());
        queue_.pop_front();
        return work;
    }

    std::thread::id thread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace daxel::test
