#include "TegloAudio/Shared/AudioStream.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace teglo {

namespace {

/// Nearest integer, halves away from zero, held inside ±2^60 so that sums of a few of them
/// cannot overflow (stream times that large carry no sample precision anyway).
int64_t rounded(double value) {
    constexpr double limit = 1152921504606846976.0;  // 2^60
    if (std::isnan(value)) return 0;
    return static_cast<int64_t>(std::clamp(std::round(value), -limit, limit));
}

}  // namespace

const char* AudioStreamError::what() const noexcept {
    switch (kind_) {
        case Kind::bufferTooSmall: return "The operation couldn't be completed. (AudioStreamError.bufferTooSmall)";
        case Kind::invalidChunkSkip: return "The operation couldn't be completed. (AudioStreamError.invalidChunkSkip)";
        case Kind::invalidChunkDuration:
            return "The operation couldn't be completed. (AudioStreamError.invalidChunkDuration)";
    }
    return "";
}

AudioStream::AudioStream(double chunkDuration, std::optional<double> chunkSkip, double streamStartTime,
                         AudioStreamChunkingStrategy chunkingStrategy, AudioStreamStartupStrategy startupStrategy,
                         double sampleRate, std::optional<double> bufferCapacitySeconds)
    : sampleRate_(sampleRate), chunkDuration_(chunkDuration), chunkSkip_(chunkSkip.value_or(chunkDuration)),
      chunkingStrategy_(chunkingStrategy), converter_(sampleRate) {
    chunkSize_ = rounded(chunkDuration_ * sampleRate_);
    skipSize_ = rounded(chunkSkip_ * sampleRate_);
    if (chunkSize_ < 1) throw AudioStreamError(AudioStreamError::Kind::invalidChunkDuration);
    if (skipSize_ < 1 || skipSize_ > chunkSize_) throw AudioStreamError(AudioStreamError::Kind::invalidChunkSkip);
    const int64_t capacity = rounded(sampleRate_ * bufferCapacitySeconds.value_or(chunkDuration_ + chunkSkip_));
    if (capacity < chunkSize_) throw AudioStreamError(AudioStreamError::Kind::bufferTooSmall);
    buffer_.assign(static_cast<size_t>(capacity), 0.0f);
    switch (startupStrategy) {
        case AudioStreamStartupStrategy::startSilent:
            writeIndex_ = chunkSize_ - skipSize_;
            temporaryChunkSize_ = chunkSize_;
            bufferStartTime_ = streamStartTime - (chunkDuration_ - chunkSkip_);
            break;
        case AudioStreamStartupStrategy::rampUpChunkSize:
            temporaryChunkSize_ = skipSize_;
            bufferStartTime_ = streamStartTime;
            break;
        case AudioStreamStartupStrategy::waitForFullChunk:
            temporaryChunkSize_ = chunkSize_;
            bufferStartTime_ = streamStartTime;
            break;
    }
}

int64_t AudioStream::targetEnd() const {
    return chunkingStrategy_ == AudioStreamChunkingStrategy::useMostRecent ? temporaryChunkSize_ : capacity();
}

void AudioStream::forget(int64_t j) {
    if (j < writeIndex_)
        std::memmove(buffer_.data(), buffer_.data() + j, static_cast<size_t>(writeIndex_ - j) * sizeof(float));
    writeIndex_ -= j;
    bufferStartTime_ += static_cast<double>(j) / sampleRate_;
}

int64_t AudioStream::makeRoom(int64_t k, int64_t limit, int64_t target) {
    int64_t e = writeIndex_ + k;
    if (e > limit) {
        forget(e - target);
        e = target;
    }
    if (e <= 0) {
        writeIndex_ = e;
        return 0;
    }
    if (writeIndex_ >= 0) return k;
    const int64_t stored = k + writeIndex_;
    writeIndex_ = 0;
    return std::max<int64_t>(stored, 0);
}

void AudioStream::append(const float* samples, int64_t n) {
    const int64_t m = makeRoom(n, capacity(), targetEnd());
    std::memcpy(buffer_.data() + writeIndex_, samples + (n - m), static_cast<size_t>(m) * sizeof(float));
    writeIndex_ += m;
}

void AudioStream::appendSilence(int64_t z, int64_t following) {
    const int64_t m = makeRoom(z, capacity() - following, targetEnd() - following);
    std::fill_n(buffer_.data() + writeIndex_, m, 0.0f);
    writeIndex_ += m;
}

bool AudioStream::hasNewChunk() const {
    std::shared_lock lock(queue_);
    return writeIndex_ >= temporaryChunkSize_;
}

AudioStream::Callback AudioStream::currentCallback() const {
    std::shared_lock lock(queue_);
    return callback_;
}

void AudioStream::write(std::span<const float> samples, std::optional<double> atTime) {
    if (samples.empty()) return;
    const auto n = static_cast<int64_t>(samples.size());
    {
        std::unique_lock lock(queue_);
        if (atTime) {
            const int64_t gap =
                rounded(sampleRate_ * *atTime) - (rounded(bufferStartTime_ * sampleRate_) + writeIndex_ + n);
            if (gap > 0) {
                appendSilence(gap, n);
            } else if (gap < 0) {
                writeIndex_ += gap;
                if (writeIndex_ < 0) {
                    bufferStartTime_ += static_cast<double>(writeIndex_) / sampleRate_;
                    writeIndex_ = 0;
                }
            }
        }
        append(samples.data(), n);
    }
    auto callback = currentCallback();
    if (!callback) return;
    while (hasNewChunk()) {
        auto next = takeNextChunk();
        if (!next) break;
        callback(next->chunk, next->chunkStartTime);
        callback = currentCallback();
        if (!callback) break;
    }
}

void AudioStream::write(const PCMBuffer& buffer, std::optional<double> atTime) {
    write(converter_.resampleBuffer(buffer), atTime);
}

void AudioStream::write(const CaptureSampleBuffer& sampleBuffer, std::optional<double> atTime) {
    write(converter_.resampleSampleBuffer(sampleBuffer), atTime);
}

void AudioStream::bind(Callback callback) {
    std::unique_lock lock(queue_);
    callback_ = std::move(callback);
}

void AudioStream::bind(TaskPriority, std::function<void(std::vector<float>, double)> callback) {
    bind([callback = std::move(callback)](const std::vector<float>& chunk, double start) {
        std::thread([callback, chunk, start] { callback(chunk, start); }).detach();
    });
}

void AudioStream::unbind() {
    std::unique_lock lock(queue_);
    callback_ = nullptr;
}

std::optional<AudioStream::Chunk> AudioStream::readChunkIfAvailable() { return takeNextChunk(); }

std::optional<AudioStream::Chunk> AudioStream::takeNextChunk() {
    std::unique_lock lock(queue_);
    if (writeIndex_ < temporaryChunkSize_) return std::nullopt;
    Chunk out;
    const bool full = temporaryChunkSize_ == chunkSize_;
    if (chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip) {
        out.chunk.assign(buffer_.begin(), buffer_.begin() + temporaryChunkSize_);
        out.chunkStartTime = bufferStartTime_;
        if (full) forget(skipSize_);
    } else {
        const int64_t start = writeIndex_ - temporaryChunkSize_;
        out.chunk.assign(buffer_.begin() + start, buffer_.begin() + writeIndex_);
        out.chunkStartTime = bufferStartTime_ + static_cast<double>(start) / sampleRate_;
        if (full) forget(writeIndex_ - (chunkSize_ - skipSize_));
    }
    if (!full) temporaryChunkSize_ = std::min(chunkSize_, temporaryChunkSize_ + skipSize_);
    return out;
}

}  // namespace teglo
