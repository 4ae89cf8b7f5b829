#include "DaxelUI/Lifecycle/MainActor.hpp"

#include "DaxelCore/Support/Log.hpp"

#include <algorithm>
#include <stdexcept>

namespace daxel::ui {

void MainActor::runBlocking(std::function<void()> blocking, std::function<void()> then,
                            std::function<void(std::exception_ptr)> failed) {
    background_.start([this, blocking = std::move(blocking), then = std::move(then),
                       failed = std::move(failed)]() mutable {
        try {
            blocking();
            post(std::move(then));
        } catch (...) {
            postFailure(std::current_exception(), std::move(failed));
        }
    });
}

void MainActor::postFailure(std::exception_ptr error, std::function<void(std::exception_ptr)> failed) {
    post([error, failed = std::move(failed)] {
        if (failed) return failed(error);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Log::error("ui", std::string("A background call failed: ") + e.what());
        } catch (...) {
            Log::error("ui", "A background call failed.");
        }
    });
}

void MainActor::BackgroundThreads::start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    // Threads whose body has ended are joined as new ones start.
    for (auto it = threads_.begin(); it != threads_.end();) {
        auto done = std::find(finished_.begin(), finished_.end(), it->get_id());
        if (done == finished_.end()) {
            ++it;
            continue;
        }
        finished_.erase(done);
        it->join();
        it = threads_.erase(it);
    }
    ++running_;
    threads_.emplace_back([this, body = std::move(body)] {
        body();
        std::lock_guard inner(mutex_);
        --running_;
        finished_.push_back(std::this_thread::get_id());
        idle_.notify_all();
    });
}

void MainActor::BackgroundThreads::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_ == 0; });
}

void MainActor::BackgroundThreads::joinAll() {
    std::list<std::jthread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
    std::lock_guard lock(mutex_);
    finished_.clear();
}

ManualMainActor::ManualMainActor() : mainThread_(std::this_thread::get_id()) {}

ManualMainActor::~ManualMainActor() { background_.joinAll(); }

void ManualMainActor::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

bool ManualMainActor::isMain() const { return std::this_thread::get_id() == mainThread_; }

std::size_t ManualMainActor::drain() {
    if (!isMain()) throw std::logic_error("ManualMainActor::drain() off the main thread");
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return ran;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        ++ran;
    }
}

void ManualMainActor::drainUntilIdle() {
    do {
        background_.waitIdle();
    } while (drain() > 0);
}

std::size_t ManualMainActor::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace daxel::ui
