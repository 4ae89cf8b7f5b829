#include "DaxelPlatform/Desktop/Linux/GLibLoopThread.hpp"

#include <glib.h>

namespace daxel::desktop::linux_desktop {

GLibLoopThread::GLibLoopThread(std::function<void()> setUp) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<void> started;
    auto ready = started.get_future();
    // The thread holds its own references: when it was stopped from within, its owner may be gone
    // while it still drains the context.
    thread_ = std::thread([context = g_main_context_ref(context_), loop = g_main_loop_ref(loop_),
                           setUp = std::move(setUp), &started] {
        g_main_context_push_thread_default(context);
        if (setUp) setUp();
        started.set_value();
        g_main_loop_run(loop);
        // Whatever is still queued runs before the context goes.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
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
    // Stopped from the thread itself: join it from here, unless this is that thread too.
    if (thread_.joinable()) {
        if (isCurrent())
            thread_.detach();
        else
            thread_.join();
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

}  // namespace daxel::desktop::linux_desktop
