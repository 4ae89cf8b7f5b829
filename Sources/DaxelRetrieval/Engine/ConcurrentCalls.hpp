#pragma once
// Calls run at once as children of a task group, or on the caller's own thread, and awaited one
// by one in a fixed order: each call's value or error waits in its own slot, so the caller decides
// by its awaiting order which failure counts. Leaving early drops the group, which stops the calls
// not yet awaited and waits for them, so no call outlives its caller.

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/ThreadSettling.hpp"

namespace daxel {

template <class T>
class CallSlot {
public:
    /// Starts `call(std::stop_token)` as a child of `group`; its value or error lands here. A
    /// call the group drops unrun (it was cancelled first) ends with CancellationError.
    template <class F>
    void start(TaskGroup& group, F call) {
        auto guard = std::make_shared<Guard>(state_);
        group.add([guard, call = std::move(call)](std::stop_token token) mutable {
            try {
                guard->state->finish(call(token), nullptr);
            } catch (...) {
                guard->state->finish(std::nullopt, std::current_exception());
            }
        });
    }

    /// Runs `call(token)` on this thread now; its value or error lands here and is awaited like
    /// a started call's, so the awaiting order still decides which failure counts.
    template <class F>
    void runHere(F&& call, std::stop_token token) {
        try {
            state_->finish(call(std::move(token)), nullptr);
        } catch (...) {
            state_->finish(std::nullopt, std::current_exception());
        }
    }

    /// Waits for the call; its value, or its error rethrown.
    T await() {
        State& s = *state_;
        std::unique_lock lock(s.mutex);
        if (!s.done) {
            ThreadSettling::willBlock();
            s.finished.wait(lock, [&] { return s.done; });
        }
        if (s.error) std::rethrow_exception(s.error);
        return std::move(*s.value);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;

        void finish(std::optional<T> v, std::exception_ptr e) {
            {
                std::lock_guard lock(mutex);
                if (done) return;
                value = std::move(v);
                error = std::move(e);
                done = true;
            }
            finished.notify_all();
        }
    };
    /// Goes with the last copy of the child; ends a call that never ran.
    struct Guard {
        std::shared_ptr<State> state;
        explicit Guard(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~Guard() { state->finish(std::nullopt, std::make_exception_ptr(CancellationError())); }
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace daxel
