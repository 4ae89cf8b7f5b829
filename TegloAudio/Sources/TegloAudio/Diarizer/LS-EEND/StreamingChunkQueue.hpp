#pragma once
// A queue of floats handed out in overlapping chunks: each chunk carries its left and right
// context, and the read position advances by the chunk alone, so consecutive chunks share the
// context floats. The stream starts with the left context as zeros. Consumed floats are dropped
// only when an append would outgrow the reserved capacity. No lock: its owner guards it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace teglo {

class StreamingChunkQueue {
public:
    /// Lengths in items of `stride` floats each.
    StreamingChunkQueue(int64_t chunkLength, int64_t leftContextLength, int64_t rightContextLength, int64_t stride);

    int64_t stride() const noexcept { return stride_; }
    int64_t contextFloats() const noexcept { return contextFloats_; }
    int64_t chunkFloats() const noexcept { return chunkFloats_; }
    int64_t paddedChunkFloats() const noexcept { return paddedChunkFloats_; }
    int64_t head() const noexcept { return head_; }

    /// No float at all, consumed ones included.
    bool isEmpty() const noexcept { return buffer_.empty(); }
    bool hasChunk() const noexcept { return unreadFloats() >= paddedChunkFloats_; }
    int64_t unreadFloats() const noexcept { return static_cast<int64_t>(buffer_.size()) - head_; }
    /// Whole chunks after the context, never negative.
    int64_t readyChunks() const noexcept;

    void append(std::span<const float> values);
    void append(int64_t count, float value);
    /// The next chunk with its context; valid until the queue next changes.
    std::optional<std::span<const float>> popNextChunk();
    /// Every whole chunk at once, as one run with the context around it.
    std::optional<std::span<const float>> popAllChunks();
    /// Back to the start of a stream, keeping the capacity.
    void reset();

private:
    void makeRoom(size_t count);

    int64_t stride_;
    int64_t contextFloats_;
    int64_t chunkFloats_;
    int64_t paddedChunkFloats_;
    int64_t leftContextFloats_;
    int64_t head_ = 0;
    std::vector<float> buffer_;
};

}  // namespace teglo
