#pragma once
// Cuts a live stream of audio into fixed-length, possibly overlapping chunks. Producers write
// blocks of mono samples at the stream's rate (or buffers, converted first), optionally stamped
// with the stream time just after their last sample; the stream keeps a bounded ring, fills gaps
// with silence, overwrites overlaps, and hands out chunks to a bound callback as writes complete
// them, or to a consumer that polls.
//
// Every change runs under the stream's lock exclusively, reads of `hasNewChunk` and the binding
// shared; callbacks run outside the lock on the writing thread.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <span>
#include <thread>
#include <type_traits>
#include <vector>

#include "TegloAudio/Shared/AudioConverter.hpp"

namespace teglo {

enum class AudioStreamChunkingStrategy { useFixedSkip, useMostRecent };
enum class AudioStreamStartupStrategy { startSilent, rampUpChunkSize, waitForFullChunk };

class AudioStreamError : public std::exception {
public:
    enum class Kind { bufferTooSmall, invalidChunkSkip, invalidChunkDuration };
    explicit AudioStreamError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* what() const noexcept override;

private:
    Kind kind_;
};

/// The priority of asynchronous deliveries (their threads run at the system's normal priority).
enum class TaskPriority { background, utility, medium, userInitiated, high };

class AudioStream {
public:
    struct Chunk {
        std::vector<float> chunk;
        double chunkStartTime = 0;
    };
    /// A synchronous consumer; an exception it throws ends the write that delivered the chunk.
    using Callback = std::function<void(const std::vector<float>& chunk, double chunkStartTime)>;

    /// Throws AudioStreamError.
    AudioStream(double chunkDuration, std::optional<double> chunkSkip = std::nullopt, double streamStartTime = 0,
                AudioStreamChunkingStrategy chunkingStrategy = AudioStreamChunkingStrategy::useFixedSkip,
                AudioStreamStartupStrategy startupStrategy = AudioStreamStartupStrategy::rampUpChunkSize,
                double sampleRate = 16000, std::optional<double> bufferCapacitySeconds = std::nullopt);

    double sampleRate() const { return sampleRate_; }
    double chunkDuration() const { return chunkDuration_; }
    double chunkSkip() const { return chunkSkip_; }
    int64_t chunkSize() const { return chunkSize_; }
    int64_t skipSize() const { return skipSize_; }
    AudioStreamChunkingStrategy chunkingStrategy() const { return chunkingStrategy_; }
    double chunkOverlap() const { return chunkDuration_ - chunkSkip_; }
    int64_t overlapSize() const { return chunkSize_ - skipSize_; }
    /// The ring's capacity in samples.
    int64_t capacity() const { return static_cast<int64_t>(buffer_.size()); }
    bool hasNewChunk() const;

    void write(std::span<const float> samples, std::optional<double> atTime = std::nullopt);
    /// Converted to mono at the stream's rate first; fails with the conversion's error before anything is stored.
    void write(const PCMBuffer& buffer, std::optional<double> atTime = std::nullopt);
    void write(const CaptureSampleBuffer& sampleBuffer, std::optional<double> atTime = std::nullopt);

    void bind(Callback callback);
    /// The chunk arrives as the collection type C (anything constructible from two float iterators).
    template <class C>
    void bindAs(std::function<void(C, double)> callback) {
        bind([callback = std::move(callback)](const std::vector<float>& chunk, double start) {
            callback(C(chunk.begin(), chunk.end()), start);
        });
    }
    /// Every chunk starts its own detached delivery; writes do not wait for them, and deliveries
    /// may overlap and finish in any order.
    void bind(TaskPriority priority, std::function<void(std::vector<float>, double)> callback);
    void unbind();

    std::optional<Chunk> readChunkIfAvailable();
    /// `body`'s result for the next chunk converted to C, none when no chunk is due.
    template <class C, class Body>
    auto withChunkIfAvailable(Body&& body) -> std::optional<std::invoke_result_t<Body, C, double>> {
        auto next = readChunkIfAvailable();
        if (!next) return std::nullopt;
        return body(C(next->chunk.begin(), next->chunk.end()), next->chunkStartTime);
    }

private:
    int64_t targetEnd() const;
    int64_t makeRoom(int64_t k, int64_t limit, int64_t target);
    void forget(int64_t j);
    void append(const float* samples, int64_t n);
    void appendSilence(int64_t z, int64_t following);
    std::optional<Chunk> takeNextChunk();
    Callback currentCallback() const;

    double sampleRate_, chunkDuration_, chunkSkip_;
    int64_t chunkSize_ = 0, skipSize_ = 0;
    AudioStreamChunkingStrategy chunkingStrategy_;
    int64_t writeIndex_ = 0;
    Callback callback_;
    int64_t temporaryChunkSize_ = 0;
    double bufferStartTime_ = 0;
    std::vector<float> buffer_;
    mutable std::shared_mutex queue_;
    AudioConverter converter_;
};

}  // namespace teglo
