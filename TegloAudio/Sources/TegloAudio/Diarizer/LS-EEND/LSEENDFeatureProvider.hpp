#pragma once
// One LS-EEND stream's front end: audio at any rate is resampled to the model's rate, cut into
// audio chunks with the context the short-time transform needs, turned into log-mel frames in
// base-10, normalised by the running mean of every frame so far, and cut into model chunks with
// left and right context that fill the stream's LSEENDInput together with its slice of the
// decoder mask (the stream's first `convDelay` output frames are warm-up). It drains the tail
// with silence, snapshots and rolls back its whole state, and resets in place.
//
// Every public operation holds the provider's lock for its whole duration (a file is read and
// converted before it is taken). The model runs on the emitted input outside the lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "TegloAudio/Diarizer/LS-EEND/LSEENDModel.hpp"
#include "TegloAudio/Diarizer/LS-EEND/StreamingChunkQueue.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"

namespace teglo {

class AudioMelSpectrogram;

class LSEENDFeatureProvider {
public:
    struct Snapshot {
        LSEENDState state;
        StreamingChunkQueue melQueue;
        StreamingChunkQueue audioQueue;
        std::vector<float> cmnMean;
        int64_t cmnCount = 0;
        int64_t decoderMaskEnd = 0;
    };

    /// 1 / ln 10.
    static constexpr float log10Scale = 0.43429446f;

    /// A fresh stream, or the stream of `snapshot` (whose state arrays it adopts).
    explicit LSEENDFeatureProvider(const LSEENDMetadata& metadata, std::optional<Snapshot> restoringFrom = std::nullopt);
    ~LSEENDFeatureProvider();
    LSEENDFeatureProvider(const LSEENDFeatureProvider&) = delete;
    LSEENDFeatureProvider& operator=(const LSEENDFeatureProvider&) = delete;

    /// Whole model chunks waiting in the mel queue.
    int64_t readyChunks() const;
    /// Samples without a rate are taken to be at the model's rate. With `eagerPreprocessing`
    /// the features of every whole audio chunk are computed at once.
    void enqueueAudio(std::span<const float> samples, std::optional<double> sampleRate, bool eagerPreprocessing);
    /// Reads, converts and queues a file and computes its features; the number of samples.
    int64_t enqueueAudioFile(const std::filesystem::path& path);
    /// Appends the silence that gives the last samples their right context and makes up for the
    /// warm-up, then pads to a whole audio chunk; with `flush` the features are computed.
    void drainRightContextWithSilence(bool flush);
    /// The stream's input filled with the next chunk, or null when no whole chunk is ready.
    /// Throws LSEENDError (invalidInputSize) when the input's arrays do not fit the chunk.
    LSEENDInput* emitNextChunk();
    Snapshot takeSnapshot() const;
    /// Back to `snapshot`; without `keepingState` its state arrays become the live ones, so a
    /// snapshot serves one rollback.
    void rollback(Snapshot snapshot, bool keepingState);
    /// The start of a stream, in place.
    void reset();

    int64_t flushSampleCount() const noexcept { return flushSampleCount_; }
    int64_t chunkFrames() const noexcept { return chunkFrames_; }
    int64_t nMels() const noexcept { return nMels_; }
    const std::vector<float>& decoderMask() const noexcept { return decoderMask_; }
    /// The stream's input object (the model's inputs, output and state).
    LSEENDInput& input() noexcept { return *input_; }
    /// Copies of the queues and the running mean, for inspection.
    StreamingChunkQueue audioQueue() const;
    StreamingChunkQueue melQueue() const;
    std::vector<float> cmnMean() const;

private:
    /// Lock held by the caller.
    void processAudioQueue();

    std::unique_ptr<AudioMelSpectrogram> melSpectrogram_;
    AudioConverter converter_;
    std::unique_ptr<LSEENDInput> input_;
    StreamingChunkQueue melQueue_;
    StreamingChunkQueue audioQueue_;
    std::vector<float> cmnMean_;
    int64_t cmnCount_ = 0;
    int64_t decoderMaskEnd_ = 0;
    mutable std::mutex lock_;
    std::vector<float> decoderMask_;
    int64_t flushSampleCount_;
    int64_t chunkFrames_;
    int64_t nMels_;
};

}  // namespace teglo
