#pragma once
// What a streaming recogniser's chunks cost since its last load or reset: the model forward
// time (the floor no decoding loop goes below) against the whole chunk time, whose difference
// is the loop's own work (features, cache copies, array making, arg-max, bookkeeping).

#include <chrono>
#include <cstdint>
#include <memory>

#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct StreamingDecodeStats {
    int64_t chunks = 0;
    /// New audio of the processed chunks, in samples at 16 kHz.
    int64_t audioSamples = 0;
    int64_t modelCalls = 0;
    double modelSeconds = 0;
    double chunkSeconds = 0;

    double audioSeconds() const { return static_cast<double>(audioSamples) / 16000.0; }
    double loopSeconds() const { return chunkSeconds > modelSeconds ? chunkSeconds - modelSeconds : 0.0; }
    /// Processing time over audio time.
    double realTimeFactor() const { return audioSamples ? chunkSeconds / audioSeconds() : 0.0; }

    /// One prediction, counted and timed.
    std::shared_ptr<MLFeatureProvider> predict(const MLModel& model, const MLFeatureProvider& input) {
        const auto start = std::chrono::steady_clock::now();
        auto output = model.prediction(input);
        modelSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++modelCalls;
        return output;
    }
};

/// Adds the wall time of its scope to `chunkSeconds`.
class StreamingChunkTimer {
public:
    explicit StreamingChunkTimer(StreamingDecodeStats& stats) : stats_(stats), start_(std::chrono::steady_clock::now()) {}
    ~StreamingChunkTimer() { stats_.chunkSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    StreamingChunkTimer(const StreamingChunkTimer&) = delete;
    StreamingChunkTimer& operator=(const StreamingChunkTimer&) = delete;

private:
    StreamingDecodeStats& stats_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace teglo
