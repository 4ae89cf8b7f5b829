// A store's workers ask one another for runs: a full-text turn's end asks for the commit and the
// purge. Closing stops each worker while all of them are still there to be asked, so stopping has
// to wait for the run in progress and leave later requests unrun.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelStore/Database/QuietPeriodWorker.hpp"

namespace daxel {
namespace {

using namespace std::chrono_literals;

/// An action that holds its run until the test lets it end.
struct HeldRun {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    bool released = false;
    int runs = 0;

    bool operator()() {
        std::unique_lock lock(mutex);
        ++runs;
        running = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        running = false;
        return true;
    }
    bool waitRunning() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return running; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    int runCount() {
        std::lock_guard lock(mutex);
        return runs;
    }
};

TEST(QuietPeriodWorker, StopWaitsForTheRunInProgressAndRunsNothingAskedAfterIt) {
    HeldRun held;
    std::unique_ptr<QuietPeriodWorker> other;
    std::atomic<int> otherRuns{0};
    other = std::make_unique<QuietPeriodWorker>(std::make_shared<SystemScheduler>(), 0ms, [&](std::stop_token) {
        ++otherRuns;
        return true;
    });
    // The held worker's run ends by asking the other one, as a turn's end does.
    QuietPeriodWorker worker(std::make_shared<SystemScheduler>(), 0ms, [&](std::stop_token) {
        const bool finished = held();
        other->request();
        return finished;
    });
    worker.request();
    ASSERT_TRUE(held.waitRunning());

    other->stop();
    std::atomic<bool> stopped{false};
    std::thread stopping([&] {
        worker.stop();
        stopped = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(stopped) << "stop returned while the run was still going";
    held.release();
    stopping.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(held.runCount(), 1);

    // Both are stopped but still there: a request is taken and nothing runs.
    worker.request();
    other->request();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(held.runCount(), 1);
    EXPECT_EQ(otherRuns.load(), 0);
    other.reset();
    worker.stop();  // a second stop is harmless
}

}  // namespace
}  // namespace daxel
