#pragma once
// The user interface's main actor: the GUI thread, where every view model lives. Models are given
// a MainActor and post their work to it; blocking calls run on a thread of their own (one that
// has just ended another call when there is one) and continue on the main actor. The
// application passes the Qt GUI thread (AppKit/QtMainActor), tests a ManualMainActor whose
// queue they drain.

#include "DaxelCore/Support/Task.hpp"

#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace daxel::ui {

class MainActor {
public:
    virtual ~MainActor() = default;

    /// Runs `work` on the main actor after what is already queued, never inside this call.
    virtual void post(std::function<void()> work) = 0;
    /// True on the main actor's thread.
    virtual bool isMain() const = 0;

    /// Runs `blocking` on a thread of its own, then `then` with its result on the main actor.
    /// When `blocking` throws, `failed` gets the error on the main actor instead (without
    /// `failed`, the error is logged).
    template <class R>
    void runBlocking(std::function<R()> blocking, std::function<void(R)> then,
                     std::function<void(std::exception_ptr)> failed = {}) {
        background_.add([this, blocking = std::move(blocking), then = std::move(then),
                         failed = std::move(failed)](std::stop_token) mutable {
            try {
                auto value = std::make_shared<R>(blocking());
                post([then = std::move(then), value] { then(std::move(*value)); });
            } catch (...) {
                postFailure(std::current_exception(), std::move(failed));
            }
        });
    }
    void runBlocking(std::function<void()> blocking, std::function<void()> then,
                     std::function<void(std::exception_ptr)> failed = {});

    /// How long a thread of runBlocking waits for the next call once its call has ended: the
    /// calls of one user action follow each other within milliseconds, and a fresh thread runs
    /// its first call markedly slower than one that has just run another.
    static constexpr std::chrono::milliseconds idleThreadTime{1000};

protected:
    /// The calls started by runBlocking: each concrete actor waits for them first in its
    /// destructor, so none posts to an actor that is going away.
    TaskGroup background_{std::numeric_limits<std::size_t>::max(), idleThreadTime};

private:
    void postFailure(std::exception_ptr error, std::function<void(std::exception_ptr)> failed);
};

/// The main actor of tests: work waits in a queue until the test drains it on its own thread.
class ManualMainActor final : public MainActor {
public:
    ManualMainActor();
    ~ManualMainActor() override;

    void post(std::function<void()> work) override;
    bool isMain() const override;

    /// Runs queued work, including work queued meanwhile, until the queue is empty; returns how
    /// many items ran.
    std::size_t drain();
    /// Waits for running blocking calls to end, drains, and repeats until nothing is left.
    void drainUntilIdle();
    std::size_t pending() const;

private:
    std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace daxel::ui
