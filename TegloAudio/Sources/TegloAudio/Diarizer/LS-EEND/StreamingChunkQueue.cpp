#include "TegloAudio/Diarizer/LS-EEND/StreamingChunkQueue.hpp"

#include <algorithm>

namespace teglo {

StreamingChunkQueue::StreamingChunkQueue(int64_t chunkLength, int64_t leftContextLength, int64_t rightContextLength,
                                         int64_t stride)
    : stride_(stride),
      contextFloats_((leftContextLength + rightContextLength) * stride),
      chunkFloats_(chunkLength * stride),
      paddedChunkFloats_(chunkFloats_ + contextFloats_),
      leftContextFloats_(leftContextLength * stride) {
    buffer_.reserve(static_cast<size_t>(std::max<int64_t>(0, 2 * paddedChunkFloats_)));
    buffer_.assign(static_cast<size_t>(std::max<int64_t>(0, leftContextFloats_)), 0.0f);
}

int64_t StreamingChunkQueue::readyChunks() const noexcept {
    if (chunkFloats_ <= 0) return 0;
    return std::max<int64_t>(0, (unreadFloats() - contextFloats_) / chunkFloats_);
}

void StreamingChunkQueue::makeRoom(size_t count) {
    if (buffer_.size() + count > buffer_.capacity() && head_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + head_);
        head_ = 0;
    }
}

void StreamingChunkQueue::append(std::span<const float> values) {
    makeRoom(values.size());
    buffer_.insert(buffer_.end(), values.begin(), values.end());
}

void StreamingChunkQueue::append(int64_t count, float value) {
    if (count <= 0) return;
    makeRoom(static_cast<size_t>(count));
    buffer_.insert(buffer_.end(), static_cast<size_t>(count), value);
}

std::optional<std::span<const float>> StreamingChunkQueue::popNextChunk() {
    if (!hasChunk() || paddedChunkFloats_ <= 0) return std::nullopt;
    const std::span<const float> chunk(buffer_.data() + head_, static_cast<size_t>(paddedChunkFloats_));
    head_ += chunkFloats_;
    return chunk;
}

std::optional<std::span<const float>> StreamingChunkQueue::popAllChunks() {
    if (!hasChunk() || chunkFloats_ <= 0) return std::nullopt;
    const int64_t chunks = (unreadFloats() - contextFloats_) / chunkFloats_;
    const std::span<const float> run(buffer_.data() + head_, static_cast<size_t>(chunks * chunkFloats_ + contextFloats_));
    head_ += chunks * chunkFloats_;
    return run;
}

void StreamingChunkQueue::reset() {
    head_ = 0;
    buffer_.clear();
    buffer_.assign(static_cast<size_t>(std::max<int64_t>(0, leftContextFloats_)), 0.0f);
}

}  // namespace teglo
