#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Task.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace daxel {
namespace {

using IntStream = AsyncStream<int>;

std::vector<int> drain(IntStream& stream) {
    std::vector<int> values;
    while (auto v = stream.next()) values.push_back(*v);
    return values;
}

/// Counts how often, and why, a stream's termination handler ran.
struct TerminationProbe {
    std::atomic<int> calls{0};
    std::atomic<int> finished{0};
    std::atomic<int> cancelled{0};
    IntStream::TerminationHandler handler() {
        return [this](StreamTermination why) {
            ++calls;
            ++(why == StreamTermination::finished ? finished : cancelled);
        };
    }
};

TEST(AsyncStreamTest, BufferingPoliciesKeepWhatTheyPromise) {
    struct Case {
        const char* name;
        BufferingPolicy policy;
        std::vector<int> delivered;
        std::vector<YieldResult> results;
    };
    using R = YieldResult;
    const std::vector<Case> cases = {
        {"unbounded", BufferingPolicy::unbounded(), {1, 2, 3, 4, 5},
         {R::enqueued, R::enqueued, R::enqueued, R::enqueued, R::enqueued}},
        {"newest 2", BufferingPolicy::bufferingNewest(2), {4, 5},
         {R::enqueued, R::enqueued, R::dropped, R::dropped, R::dropped}},
        {"newest 1", BufferingPolicy::bufferingNewest(1), {5},
         {R::enqueued, R::dropped, R::dropped, R::dropped, R::dropped}},
        {"oldest 2", BufferingPolicy::bufferingOldest(2), {1, 2},
         {R::enqueued, R::enqueued, R::dropped, R::dropped, R::dropped}},
        {"newest 0", BufferingPolicy::bufferingNewest(0), {},
         {R::dropped, R::dropped, R::dropped, R::dropped, R::dropped}},
        {"oldest 0", BufferingPolicy::bufferingOldest(0), {},
         {R::dropped, R::dropped, R::dropped, R::dropped, R::dropped}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [stream, continuation] = IntStream::makeStream(c.policy);
        std::vector<YieldResult> results;
        for (int i = 1; i <= 5; ++i) results.push_back(continuation.yield(i));
        continuation.finish();
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(drain(stream), c.delivered);
        EXPECT_EQ(continuation.yield(6), YieldResult::terminated);
    }
}

TEST(AsyncStreamTest, ZeroBufferHandsAValueToAWaitingConsumer) {
    auto [stream, continuation] = IntStream::makeStream(BufferingPolicy::bufferingNewest(0));
    std::optional<int> received;
    std::jthread consumer([&, &stream = stream] { received = stream.next(); });
    // Yield until the consumer is blocked in next() and takes the value.
    while (continuation.yield(7) == YieldResult::dropped) std::this_thread::yield();
    consumer.join();
    EXPECT_EQ(received, 7);
}

TEST(AsyncStreamTest, NextBlocksUntilAValueOrTheEndArrives) {
    auto [stream, continuation] = IntStream::makeStream();
    std::jthread producer([c = continuation] {
        for (int i = 0; i < 100; ++i) c.yield(i);
        c.finish();
    });
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(drain(stream), expected);
    EXPECT_EQ(stream.next(), std::nullopt);  // stays ended
}

TEST(AsyncStreamTest, FinishWithErrorDeliversTheBufferThenRethrowsOnce) {
    auto [stream, continuation] = IntStream::makeStream();
    continuation.yield(1);
    continuation.finish(std::make_exception_ptr(std::runtime_error("read failed")));
    continuation.finish();  // a second finish changes nothing
    EXPECT_EQ(stream.next(), 1);
    try {
        stream.next();
        FAIL() << "expected the error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "read failed");
    }
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(AsyncStreamTest, TerminationHandlerRunsOnceForEachWayOfEnding) {
    {
        SCOPED_TRACE("finished, then dropped");
        TerminationProbe probe;
        {
            auto [stream, continuation] = IntStream::makeStream();
            continuation.onTermination(probe.handler());
            continuation.finish();
            EXPECT_EQ(probe.finished, 1);
            EXPECT_TRUE(continuation.isTerminated());
        }
        EXPECT_EQ(probe.calls, 1);
    }
    {
        SCOPED_TRACE("dropped by the consumer");
        TerminationProbe probe;
        auto made = IntStream::makeStream();
        made.continuation.onTermination(probe.handler());
        made.continuation.yield(1);
        { IntStream gone = std::move(made.stream); }
        EXPECT_EQ(probe.cancelled, 1);
        EXPECT_EQ(made.continuation.yield(2), YieldResult::terminated);
        made.continuation.finish();
        EXPECT_EQ(probe.calls, 1);
    }
    {
        SCOPED_TRACE("consumer stopped in next()");
        TerminationProbe probe;
        auto [stream, continuation] = IntStream::makeStream();
        continuation.onTermination(probe.handler());
        continuation.yield(1);
        std::stop_source stop;
        stop.request_stop();
        EXPECT_EQ(stream.next(stop.get_token()), std::nullopt);  // a stopped consumer takes nothing more
        EXPECT_EQ(stream.next(), std::nullopt);
        EXPECT_EQ(probe.cancelled, 1);
        EXPECT_EQ(probe.calls, 1);
    }
    {
        SCOPED_TRACE("every producer gone");
        TerminationProbe probe;
        auto made = IntStream::makeStream();
        {
            auto continuation = std::move(made.continuation);
            auto copy = continuation;
            copy.onTermination(probe.handler());
            continuation.yield(1);
        }
        EXPECT_EQ(probe.finished, 1);
        EXPECT_EQ(drain(made.stream), std::vector<int>{1});
    }
}

TEST(AsyncStreamTest, HandlerSetAfterTheEndRunsAtOnceAndAReplacedOneNever) {
    TerminationProbe replaced;
    TerminationProbe late;
    auto made = IntStream::makeStream();
    made.continuation.onTermination(replaced.handler());
    made.continuation.onTermination(nullptr);
    { IntStream gone = std::move(made.stream); }
    made.continuation.onTermination(late.handler());
    EXPECT_EQ(replaced.calls, 0);
    EXPECT_EQ(late.cancelled, 1);
}

TEST(AsyncStreamTest, StopWakesABlockedConsumer) {
    TerminationProbe probe;
    auto [stream, continuation] = IntStream::makeStream();
    continuation.onTermination(probe.handler());
    std::optional<int> received = 0;
    std::jthread consumer([&, &stream = stream](std::stop_token stop) { received = stream.next(stop); });
    consumer.request_stop();
    consumer.join();
    EXPECT_EQ(received, std::nullopt);
    EXPECT_EQ(probe.cancelled, 1);
}

TEST(AsyncStreamTest, HandlerMayUseTheStreamWithoutDeadlock) {
    // No lock is held while the handler runs, so it can call back into the stream.
    auto [stream, continuation] = IntStream::makeStream();
    YieldResult inHandler = YieldResult::enqueued;
    continuation.onTermination([&, c = continuation](StreamTermination) {
        inHandler = c.yield(9);
        c.finish();
        (void)c.isTerminated();
    });
    continuation.finish();
    EXPECT_EQ(inHandler, YieldResult::terminated);
    EXPECT_TRUE(drain(stream).empty());
}

TEST(AsyncStreamTest, RangeIterationTakesEveryValueAndEndsEarlyOnStop) {
    auto [stream, continuation] = AsyncStream<std::string>::makeStream();
    continuation.yield("a");
    continuation.yield("b");
    continuation.finish();
    std::string joined;
    for (auto& s : stream) joined += s;
    EXPECT_EQ(joined, "ab");

    auto other = AsyncStream<std::string>::makeStream();
    other.continuation.yield("x");
    other.continuation.yield("y");
    std::stop_source stop;
    std::string seen;
    for (auto& s : other.stream.values(stop.get_token())) {
        seen += s;
        stop.request_stop();
    }
    EXPECT_EQ(seen, "x");
}

TEST(AsyncStreamTest, MoveOnlyValuesPassThrough) {
    auto [stream, continuation] = AsyncStream<std::unique_ptr<int>>::makeStream(BufferingPolicy::bufferingNewest(1));
    continuation.yield(std::make_unique<int>(1));
    continuation.yield(std::make_unique<int>(2));
    auto v = stream.next();
    ASSERT_TRUE(v && *v);
    EXPECT_EQ(**v, 2);
}

TEST(AsyncStreamTest, ConcurrentProducersLoseNothingAndKeepTheirOwnOrder) {
    constexpr int kProducers = 4;
    constexpr int kEach = 2000;
    auto [stream, continuation] = IntStream::makeStream();
    std::vector<std::jthread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([p, c = continuation] {
            for (int i = 0; i < kEach; ++i) EXPECT_EQ(c.yield(p * kEach + i), YieldResult::enqueued);
        });
    std::vector<int> last(kProducers, -1);
    for (int i = 0; i < kProducers * kEach; ++i) {
        auto v = stream.next();
        ASSERT_TRUE(v);
        auto& previous = last[static_cast<std::size_t>(*v / kEach)];
        EXPECT_GT(*v, previous);
        previous = *v;
    }
}

TEST(AsyncStreamTest, FinishRacingWithYieldsDeliversEveryAcceptedValue) {
    auto [stream, continuation] = IntStream::makeStream();
    std::atomic<int> accepted{0};
    std::latch go(4);
    std::vector<std::jthread> producers;
    for (int p = 0; p < 3; ++p)
        producers.emplace_back([&, c = continuation] {
            go.arrive_and_wait();
            for (int i = 0; i < 2000; ++i)
                if (c.yield(i) == YieldResult::enqueued) ++accepted;
        });
    go.arrive_and_wait();
    continuation.finish();
    producers.clear();
    EXPECT_EQ(static_cast<int>(drain(stream).size()), accepted.load());
}

TEST(AsyncStreamTest, ConsumerLeavingWhileProducersYieldEndsTheStreamOnce) {
    for (int round = 0; round < 50; ++round) {
        TerminationProbe probe;
        auto made = IntStream::makeStream(BufferingPolicy::bufferingNewest(4));
        made.continuation.onTermination(probe.handler());
        std::latch go(3);
        std::vector<std::jthread> producers;
        for (int p = 0; p < 2; ++p)
            producers.emplace_back([&go, c = made.continuation] {
                go.arrive_and_wait();
                while (c.yield(1) != YieldResult::terminated) {
                }
            });
        std::jthread finisher([&go, c = made.continuation] {
            go.arrive_and_wait();
            c.finish();
        });
        IntStream stream = std::move(made.stream);
        std::jthread consumer([&, s = std::move(stream)]() mutable {
            (void)s.next();
            IntStream leaving = std::move(s);
        });
        consumer.join();
        finisher.join();
        producers.clear();
        EXPECT_EQ(probe.calls, 1);
    }
}

TEST(AsyncStreamTest, ProducerTaskStopsWhenTheConsumerLeaves) {
    // The usual shape: a task produces into the stream; the termination handler cancels it.
    auto [stream, continuation] = IntStream::makeStream(BufferingPolicy::bufferingNewest(8));
    auto producer = std::make_shared<Task<int>>([c = continuation](std::stop_token stop) {
        int produced = 0;
        while (!stop.stop_requested() && c.yield(produced) != YieldResult::terminated) ++produced;
        return produced;
    });
    continuation.onTermination([producer](StreamTermination) { producer->cancel(); });
    EXPECT_TRUE(stream.next().has_value());
    { IntStream gone = std::move(stream); }
    EXPECT_GE(producer->value(), 1);
}

// MARK: Broadcaster

TEST(AsyncStreamBroadcasterTest, SubscribersGetTheirFirstValueThenEveryLaterOne) {
    AsyncStreamBroadcaster<int> feed(BufferingPolicy::unbounded());
    auto early = feed.subscribe(0);
    feed.yield(1);
    auto late = feed.subscribe(10);
    feed.yield(2);
    feed.finish();
    EXPECT_EQ(drain(early), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(drain(late), (std::vector<int>{10, 2}));
    auto afterEnd = feed.subscribe(99);
    EXPECT_EQ(drain(afterEnd), std::vector<int>{99});
}

TEST(AsyncStreamBroadcasterTest, NewestOneKeepsOnlyTheLatestUnreadValue) {
    AsyncStreamBroadcaster<int> feed(BufferingPolicy::bufferingNewest(1));
    auto slow = feed.subscribe(0);
    for (int i = 1; i <= 5; ++i) feed.yield(i);
    EXPECT_EQ(slow.next(), 5);
}

TEST(AsyncStreamBroadcasterTest, LeavingSubscriberIsRemoved) {
    AsyncStreamBroadcaster<int> feed(BufferingPolicy::unbounded());
    auto stays = feed.subscribe();
    {
        auto leaves = feed.subscribe();
        EXPECT_EQ(feed.subscriberCount(), 2u);
    }
    EXPECT_EQ(feed.subscriberCount(), 1u);
    feed.yield(3);
    EXPECT_EQ(stays.next(), 3);
}

TEST(AsyncStreamBroadcasterTest, DroppingTheFeedEndsItsStreams) {
    std::optional<AsyncStreamBroadcaster<int>> feed(std::in_place, BufferingPolicy::unbounded());
    auto stream = feed->subscribe();
    std::jthread consumer([&] { EXPECT_EQ(stream.next(), std::nullopt); });
    feed.reset();
}

TEST(AsyncStreamBroadcasterTest, SubscribersComingAndGoingWhileValuesFlow) {
    AsyncStreamBroadcaster<int> feed(BufferingPolicy::bufferingNewest(2));
    std::atomic<bool> done{false};
    std::jthread publisher([&] {
        for (int i = 0; !done; ++i) feed.yield(i);
    });
    std::vector<std::jthread> subscribers;
    for (int t = 0; t < 4; ++t)
        subscribers.emplace_back([&] {
            for (int round = 0; round < 100; ++round) {
                auto s = feed.subscribe(-1);
                // The first value may already have been pushed out by newer ones; order holds.
                const auto first = s.next();
                const auto second = s.next();
                ASSERT_TRUE(first && second);
                EXPECT_LT(*first, *second);
            }
        });
    subscribers.clear();
    done = true;
    publisher.join();
    EXPECT_EQ(feed.subscriberCount(), 0u);
}

}  // namespace
}  // namespace daxel
