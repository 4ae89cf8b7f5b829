#pragma once
// A thread running a GLib main loop on a main context of its own. Work is posted to it and, when
// asked, awaited; whatever the thread owns (a library bound to the context, signal subscriptions
// made on it) is touched only there.

#include <functional>
#include <future>
#include <thread>
#include <type_traits>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace daxel::desktop::linux_desktop {

class GLibLoopThread {
public:
    /// Starts the thread; `setUp` runs on it first, with the context already its default.
    explicit GLibLoopThread(std::function<void()> setUp = {});
    /// Runs `tearDown` on the thread, then stops and joins it.
    void stop(std::function<void()> tearDown = {});
    ~GLibLoopThread();
    GLibLoopThread(const GLibLoopThread&) = delete;
    GLibLoopThread& operator=(const GLibLoopThread&) = delete;

    GMainContext* context() const { return context_; }
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

    /// Runs `work` on the thread, later.
    void post(std::function<void()> work);

    /// Runs `work` on the thread and waits for its answer (at once when called on the thread).
    template <class F>
    auto call(F&& work) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (isCurrent()) return work();
        std::packaged_task<R()> task(std::forward<F>(work));
        auto answer = task.get_future();
        post([&task] { task(); });
        return answer.get();
    }

private:
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    bool stopped_ = false;
};

}  // namespace daxel::desktop::linux_desktop
