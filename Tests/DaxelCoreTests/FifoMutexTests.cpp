#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/FifoMutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace daxel {
namespace {

/// Queues `count` threads on a held lock one after another, so their arrival order is known.
class QueuedWaiters {
public:
    QueuedWaiters(FifoMutex& mutex, int count, std::vector<std::stop_source>* stops = nullptr) {
        for (int i = 0; i < count; ++i) {
            std::stop_token token = stops ? (*stops)[static_cast<std::size_t>(i)].get_token() : std::stop_token{};
            threads_.emplace_back([this, &mutex, i, token] {
                try {
                    std::unique_lock held(mutex, std::defer_lock);
                    if (token.stop_possible()) {
                        mutex.lock(token);
                        held = std::unique_lock(mutex, std::adopt_lock);
                    } else {
                        held.lock();
                    }
                    std::lock_guard lock(orderMutex_);
                    order_.push_back(i);
                } catch (const CancellationError&) {
                    std::lock_guard lock(orderMutex_);
                    cancelled_.push_back(i);
                }
            });
            while (mutex.waiterCount() < static_cast<std::size_t>(i + 1)) std::this_thread::yield();
        }
    }
    void join() { threads_.clear(); }
    std::vector<int> order() {
        std::lock_guard lock(orderMutex_);
        return order_;
    }
    std::vector<int> cancelled() {
        std::lock_guard lock(orderMutex_);
        return cancelled_;
    }

private:
    std::mutex orderMutex_;
    std::vector<int> order_;
    std::vector<int> cancelled_;
    std::vector<std::jthread> threads_;
};

TEST(FifoMutexTest, WaitersGetTheLockInArrivalOrder) {
    FifoMutex mutex;
    mutex.lock();
    QueuedWaiters waiters(mutex, 8);
    mutex.unlock();
    waiters.join();
    EXPECT_EQ(waiters.order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(mutex.try_lock());
}

TEST(FifoMutexTest, HandOverLeavesNoGapForANewcomer) {
    FifoMutex mutex;
    std::latch release(1);
    mutex.lock();
    std::jthread waiter([&] {
        std::lock_guard held(mutex);
        release.wait();
    });
    while (mutex.waiterCount() != 1) std::this_thread::yield();
    mutex.unlock();
    // The lock belongs to the waiter now, whether or not its thread has run yet.
    EXPECT_FALSE(mutex.try_lock());
    release.count_down();
    waiter.join();
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(FifoMutexTest, StoppedWaiterLeavesTheQueueAndTheOthersKeepTheirOrder) {
    FifoMutex mutex;
    std::vector<std::stop_source> stops(4);
    mutex.lock();
    QueuedWaiters waiters(mutex, 4, &stops);
    stops[1].request_stop();
    while (mutex.waiterCount() != 3) std::this_thread::yield();
    mutex.unlock();
    waiters.join();
    EXPECT_EQ(waiters.order(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(waiters.cancelled(), std::vector<int>{1});
}

TEST(FifoMutexTest, AlreadyStoppedTokenIsRefusedEvenWhenFree) {
    FifoMutex mutex;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(mutex.lock(stop.get_token()), CancellationError);
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(FifoMutexTest, ExcludesUnderContention) {
    FifoMutex mutex;
    long counter = 0;  // unguarded except by the lock: ASan/TSan-style races would show here
    std::atomic<int> inside{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    std::lock_guard lock(mutex);
                    EXPECT_EQ(++inside, 1);
                    ++counter;
                    --inside;
                }
            });
    }
    EXPECT_EQ(counter, 6 * 2000);
    EXPECT_EQ(mutex.waiterCount(), 0u);
}

}  // namespace
}  // namespace daxel
