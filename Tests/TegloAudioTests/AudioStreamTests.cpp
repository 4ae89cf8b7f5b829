#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>

#include "TegloAudio/Shared/AudioStream.hpp"

namespace teglo {
namespace {

using Chunking = AudioStreamChunkingStrategy;
using Startup = AudioStreamStartupStrategy;

/// Samples numbered from `first`, so a chunk shows which part of the stream it holds.
std::vector<float> ramp(size_t n, float first = 1) {
    std::vector<float> out(n);
    std::iota(out.begin(), out.end(), first);
    return out;
}

TEST(AudioStream, SizesAndConstructionErrors) {
    AudioStream plain(1.0);
    EXPECT_EQ(plain.chunkSize(), 16000);
    EXPECT_EQ(plain.skipSize(), 16000);
    EXPECT_EQ(plain.capacity(), 32000);
    EXPECT_EQ(plain.overlapSize(), 0);
    EXPECT_EQ(AudioStream(1.0, 0.5).chunkOverlap(), 0.5);
    // Halves round away from zero: 0.5 samples are one sample.
    EXPECT_EQ(AudioStream(0.5 / 16000, std::nullopt, 0, Chunking::useFixedSkip, Startup::rampUpChunkSize, 16000, 1.0).chunkSize(), 1);

    using K = AudioStreamError::Kind;
    struct Case {
        double duration;
        std::optional<double> skip, capacity;
        K kind;
    };
    const Case cases[] = {
        {0.00001, std::nullopt, std::nullopt, K::invalidChunkDuration},
        {1.0, 1.5, std::nullopt, K::invalidChunkSkip},
        {1.0, 0.00001, std::nullopt, K::invalidChunkSkip},
        {1.0, std::nullopt, 0.5, K::bufferTooSmall},
    };
    for (const auto& c : cases) {
        try {
            AudioStream(c.duration, c.skip, 0, Chunking::useFixedSkip, Startup::rampUpChunkSize, 16000, c.capacity);
            ADD_FAILURE() << c.duration;
        } catch (const AudioStreamError& e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
}

TEST(AudioStream, StartupStrategies) {
    AudioStream silent(1.0, 0.5, 10.0, Chunking::useFixedSkip, Startup::startSilent);
    silent.write(ramp(7999));
    EXPECT_FALSE(silent.hasNewChunk());
    silent.write(ramp(1, 8000));
    auto first = silent.readChunkIfAvailable();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->chunk.size(), 16000u);
    EXPECT_EQ(first->chunk[7999], 0.0f);
    EXPECT_EQ(first->chunk[8000], 1.0f);
    EXPECT_EQ(first->chunk[15999], 8000.0f);
    EXPECT_DOUBLE_EQ(first->chunkStartTime, 9.5);

    AudioStream wait(1.0, 0.5, 0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    wait.write(ramp(15999));
    EXPECT_FALSE(wait.readChunkIfAvailable());
    wait.write(ramp(1));
    EXPECT_EQ(wait.readChunkIfAvailable()->chunk.size(), 16000u);
}

TEST(AudioStream, RampUpDeliversGrowingThenSlidingChunks) {
    AudioStream stream(1.0, 0.5, 2.0, Chunking::useFixedSkip, Startup::rampUpChunkSize);
    std::vector<AudioStream::Chunk> got;
    stream.bind([&](const std::vector<float>& chunk, double start) { got.push_back({chunk, start}); });
    for (int i = 0; i < 10; ++i) stream.write(ramp(4000, float(1 + 4000 * i)));
    ASSERT_EQ(got.size(), 5u);
    const size_t sizes[] = {8000, 16000, 16000, 16000, 16000};
    const double starts[] = {2.0, 2.0, 2.5, 3.0, 3.5};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].chunk.size(), sizes[i]) << i;
        EXPECT_DOUBLE_EQ(got[i].chunkStartTime, starts[i]) << i;
        EXPECT_EQ(got[i].chunk.front(), float(i < 2 ? 1 : 1 + 8000 * (i - 1))) << i;
    }
}

TEST(AudioStream, TimestampsFillGapsAndOverwriteOverlaps) {
    AudioStream stream(1.0, std::nullopt, 0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    stream.write(ramp(8000), 0.5);
    // 0.1 s late: 1600 zeros in front of the block.
    stream.write(ramp(4800, 9000), 0.5 + 0.1 + 0.3);
    // 0.1 s early: the block replaces the last 1600 samples.
    stream.write(ramp(3200, 20000), 0.9 + 0.2 - 0.1);
    auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk[7999], 8000.0f);
    EXPECT_EQ(chunk->chunk[8000], 0.0f);
    EXPECT_EQ(chunk->chunk[9599], 0.0f);
    EXPECT_EQ(chunk->chunk[9600], 9000.0f);
    EXPECT_EQ(chunk->chunk[12799], 9000.0f + 3199);
    EXPECT_EQ(chunk->chunk[12800], 20000.0f);
    EXPECT_EQ(chunk->chunk[15999], 20000.0f + 3199);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 0.0);
}

TEST(AudioStream, MostRecentKeepsTheNewestSamplesForASlowConsumer) {
    AudioStream stream(1.0, 0.5, 0, Chunking::useMostRecent, Startup::waitForFullChunk);
    for (int i = 0; i < 20; ++i) stream.write(ramp(4000, float(1 + 4000 * i)));
    auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    ASSERT_EQ(chunk->chunk.size(), 16000u);
    EXPECT_EQ(chunk->chunk.back(), 80000.0f);
    EXPECT_EQ(chunk->chunk.front(), 64001.0f);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 64000 / 16000.0);
    // The newest overlap stays for the next chunk.
    EXPECT_FALSE(stream.hasNewChunk());
    stream.write(ramp(8000, 80001));
    auto next = stream.readChunkIfAvailable();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->chunk.front(), 72001.0f);
    EXPECT_DOUBLE_EQ(next->chunkStartTime, 72000 / 16000.0);
}

TEST(AudioStream, HugeTimestampsDoNotOverflow) {
    AudioStream stream(1.0, std::nullopt, 0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    stream.write(ramp(100), 1e300);
    stream.write(ramp(100), -1e300);
    stream.write(ramp(100), std::numeric_limits<double>::infinity());
    stream.write(ramp(16000));
    EXPECT_TRUE(stream.readChunkIfAvailable());
}

TEST(AudioStream, CallbacksBindingAndFailures) {
    AudioStream stream(0.5, std::nullopt, 0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    stream.write(ramp(16000));  // two chunks wait; nothing is delivered at binding time
    int delivered = 0;
    stream.bind([&](const std::vector<float>&, double) {
        if (++delivered == 1) throw std::runtime_error("consumer failed");
    });
    EXPECT_EQ(delivered, 0);
    EXPECT_THROW(stream.write(ramp(1)), std::runtime_error);
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(stream.hasNewChunk());  // the second chunk stays
    stream.write(ramp(1));
    EXPECT_EQ(delivered, 2);

    // Unbinding inside a delivery stops the loop.
    stream.bindAs<std::deque<float>>([&](std::deque<float> chunk, double) {
        EXPECT_EQ(chunk.size(), 8000u);
        stream.unbind();
    });
    stream.write(ramp(16000));
    EXPECT_TRUE(stream.hasNewChunk());
    auto sum = stream.withChunkIfAvailable<std::deque<float>>([](std::deque<float> c, double) { return c.size(); });
    EXPECT_EQ(sum, 8000u);
}

TEST(AudioStream, AsynchronousDeliveriesArriveWithoutBlockingTheWrite) {
    AudioStream stream(0.5, std::nullopt, 0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<double> starts;
    stream.bind(TaskPriority::medium, [&](std::vector<float> chunk, double start) {
        std::lock_guard lock(mutex);
        EXPECT_EQ(chunk.size(), 8000u);
        starts.push_back(start);
        arrived.notify_all();
    });
    for (int i = 0; i < 3; ++i) stream.write(ramp(8000));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return starts.size() == 3; }));
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<double>{0.0, 0.5, 1.0}));
}

TEST(AudioStream, BuffersAreConvertedFirst) {
    AudioStream stream(0.1, std::nullopt, 0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    auto stereo = PCMBuffer::make(AudioFormat::standard(48000, 2), 4800);
    std::fill_n(stereo->floatChannelData(0), 4800, 0.5f);
    std::fill_n(stereo->floatChannelData(1), 4800, 0.5f);
    stereo->setFrameLength(4800);
    stream.write(*stereo);
    auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_NEAR(chunk->chunk[800], 0.5f, 1e-3);
    EXPECT_THROW(stream.write(CaptureSampleBuffer{}), AudioConverterError);
}

}  // namespace
}  // namespace teglo
