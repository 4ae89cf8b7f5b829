#pragma once
// Work on its own thread with a stop token: Task runs one body and hands back its value or error;
// TaskGroup runs many children, at most N at a time, and outlives every one of them.

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/ThreadSettling.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace daxel {

namespace detail {

/// The thread under a Task: started at once, stopped and joined when dropped. Dropped on its own
/// thread (the task let go of its own handle), it is stopped and left to end by itself.
class TaskThread {
public:
    TaskThread(std::function<void(std::stop_token)> run, std::stop_token parent);
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;
    ~TaskThread();

    void requestStop() noexcept { thread_.request_stop(); }
    std::stop_token token() const { return thread_.get_stop_token(); }

private:
    std::jthread thread_;
    std::optional<StopLink> parentLink_;  // before the thread in destruction
};

template <class T>
class TaskResult {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    void complete(std::optional<Stored> value, std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            value_ = std::move(value);
            error_ = std::move(error);
            done_ = true;
        }
        finished_.notify_all();
    }

    bool isDone() {
        std::lock_guard lock(mutex_);
        return done_;
    }

    T take(const std::stop_token& token) {
        std::unique_lock lock(mutex_);
        if (!done_) {
            ThreadSettling::willBlock();
            if (!finished_.wait(lock, token, [&] { return done_; })) throw CancellationError();
        }
        if (error_) std::rethrow_exception(error_);
        if (taken_) throw std::logic_error("Task: the value was taken already");
        taken_ = true;
        if constexpr (!std::is_void_v<T>) return std::move(*value_);
    }

private:
    std::mutex mutex_;
    std::condition_variable_any finished_;
    bool done_ = false;
    bool taken_ = false;
    std::optional<Stored> value_;
    std::exception_ptr error_;
};

}  // namespace detail

/// One body `T body(std::stop_token)` on its own thread. Dropping the Task requests a stop and
/// waits for the body to return, so no task outlives its owner.
template <class T = void>
class Task {
public:
    /// Starts `body` now. With `parent`, a stop on the parent stops this task too.
    template <class Body>
        requires std::is_invocable_r_v<T, Body&, std::stop_token>
    explicit Task(Body body, std::stop_token parent = {})
        : result_(std::make_shared<detail::TaskResult<T>>()) {
        thread_ = std::make_unique<detail::TaskThread>(
            [result = result_, body = std::move(body)](std::stop_token token) mutable {
                std::optional<typename detail::TaskResult<T>::Stored> value;
                std::exception_ptr error;
                {
                    auto run = std::move(body);  // its captures go before the result is published
                    try {
                        if constexpr (std::is_void_v<T>) {
                            run(token);
                            value.emplace();
                        } else {
                            value.emplace(run(token));
                        }
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                result->complete(std::move(value), std::move(error));
            },
            std::move(parent));
    }

    Task(Task&&) noexcept = default;
    /// Stops and waits for the task this one held before taking over the other.
    Task& operator=(Task&&) noexcept = default;

    void cancel() noexcept { thread_->requestStop(); }
    bool isCancelled() const { return thread_->token().stop_requested(); }
    bool isFinished() const { return result_->isDone(); }

    /// Waits for the body and returns its value or rethrows its error; the value can be taken
    /// once. With `token`, a stop on it ends the wait with CancellationError (the task itself
    /// goes on).
    T value(std::stop_token token = {}) { return result_->take(token); }

private:
    std::shared_ptr<detail::TaskResult<T>> result_;
    std::unique_ptr<detail::TaskThread> thread_;
};

/// Children `void child(std::stop_token)` on threads of their own, at most `maxConcurrent` at a
/// time (the others wait in a queue, in the order they were added). The first error a child
/// throws cancels the group; wait() rethrows it. A stop on the group's parent or cancelAll()
/// stops the running children and drops the queued ones. Dropping the group cancels it and
/// waits for its children.
///
/// A group made with a `keepIdle` time keeps a worker whose queue ran dry waiting that long for
/// the next child before its thread ends, so a run of short children one after another reuses
/// one thread (a fresh thread starts each call on a cold core). A waiting worker counts as no
/// running child: wait() does not wait for it.
class TaskGroup {
public:
    explicit TaskGroup(std::stop_token parent = {});
    /// `maxConcurrent` must be at least 1.
    explicit TaskGroup(std::size_t maxConcurrent, std::stop_token parent = {});
    TaskGroup(std::size_t maxConcurrent, std::chrono::milliseconds keepIdle, std::stop_token parent = {});
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup();

    /// Queues a child (children may add children); one added after cancellation never runs.
    void add(std::function<void(std::stop_token)> child);
    /// Waits until every child has ended, those added meanwhile included; rethrows the first
    /// error a child threw.
    void wait();
    /// Waits until a child that has not been reported yet has ended, in whatever order children
    /// end, and reports it: true, or false once every child added so far has been reported.
    /// Rethrows the first error a child threw (the group is cancelled by then). A queued child
    /// dropped by cancellation counts as ended.
    bool waitForNextChild();
    void cancelAll() noexcept { source_.request_stop(); }
    bool isCancelled() const { return source_.stop_requested(); }
    std::stop_token token() const { return source_.get_token(); }

private:
    struct Worker {
        std::jthread thread;
        bool done = false;
    };

    void work(Worker* self);
    /// Waits until no child runs, then joins the workers that have ended (with `everyWorker`,
    /// once the waiting ones have ended too).
    void joinAll(bool everyWorker = false);
    /// Keeps a worker whose queue ran dry for the next child; false when it is to end.
    bool waitForWork(std::unique_lock<std::mutex>& lock, const std::stop_token& token);

    const std::size_t maxConcurrent_;
    const std::chrono::milliseconds keepIdle_{0};
    std::stop_source source_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::condition_variable_any workAdded_;
    std::size_t waiting_ = 0;  // workers waiting for a child, not handed one yet
    std::size_t handed_ = 0;   // waiting workers handed a child that none has picked up yet
    std::list<std::function<void(std::stop_token)>> queue_;
    std::list<Worker> workers_;
    std::size_t running_ = 0;  // workers not yet done
    std::size_t added_ = 0;     // children accepted
    std::size_t ended_ = 0;     // children that returned, threw or were dropped
    std::size_t reported_ = 0;  // ended children handed out by waitForNextChild
    std::exception_ptr firstError_;
    std::optional<StopLink> parentLink_;  // first to go in destruction
};

}  // namespace daxel
