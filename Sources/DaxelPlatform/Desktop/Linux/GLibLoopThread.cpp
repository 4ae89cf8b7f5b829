#include "DaxelPlatform/Desktop/Linux/GLibLoopThread.hpp"

#include <glib.h>

namespace daxel::desktop::linux_desktop {

GLibLoopThread::GLibLoopThread(std::function<void()> setUp) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<void> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, setUp = std::move(setUp), &started] {
        g_main_context_push_thread_default(context_);
        if (setUp) setUp();
        started.set_value();
        g_main_loop_run(loop_);
        // Whatever is still queued runs before the context goes.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
    });
    ready.get();
}

void GLibLoopThread::post(std::function<void()> work) {
    auto* heap = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GLibLoopThread::stop(std::function<void()> tearDown) {
    if (stopped_) return;
    stopped_ = true;
    if (isCurrent()) {
        if (tearDown) tearDown();
        g_main_loop_quit(loop_);
        return;  // the owner joins from elsewhere
    }
    post([this, tearDown = std::move(tearDown)] {
        if (tearDown) tearDown();
        g_main_loop_quit(loop_);
    });
    thread_.join();
}

GLibLoopThread::~GLibLoopThread() {
    stop();
    if (thread_.joinable()) thread_.detach();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

}  // namespace daxel::desktop::linux_desktop
