#pragma once
// The Nemotron3 diarizer: 16 kHz audio into eight slots of speaker activity at 10 ms, streamed
// (audio appended in pieces; each call returns the chunks that became complete) or over a
// whole recording with an optional speech mask that skips silent chunks. The streaming front
// end computes each log-mel frame once, as soon as its 512-sample span has arrived, and keeps
// only the audio and frames later chunks need; streamed and whole-recording frames agree.
//
// No lock: one caller at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Config.hpp"
#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Models.hpp"
#include "TegloAudio/Diarizer/Nemotron3/Nemotron3StateUpdater.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class AudioMelSpectrogram;

/// Mel frames of a stream computed as the audio arrives, cut into model chunks.
class Nemotron3StreamingFrontend {
public:
    struct Chunk {
        std::vector<float> features;
        int64_t length = 0;
        int64_t leftOffset = 0;
        int64_t rightOffset = 0;
    };

    explicit Nemotron3StreamingFrontend(Nemotron3Config config);
    ~Nemotron3StreamingFrontend();
    Nemotron3StreamingFrontend(Nemotron3StreamingFrontend&&) noexcept;
    Nemotron3StreamingFrontend& operator=(Nemotron3StreamingFrontend&&) noexcept;

    void append(std::span<const float> samples);
    /// The next chunk whose core (and, unless `final`, full right context) is there.
    std::optional<Chunk> nextChunk(bool final);
    void reset();

    int64_t samplesReceived() const noexcept { return samplesReceived_; }
    int64_t melFramesComputed() const noexcept { return melFramesComputed_; }
    int64_t nextCoreMel() const noexcept { return nextCoreMel_; }
    size_t bufferedSamples() const noexcept { return audio_.size(); }
    /// The frames not released yet, `melFeatures` values each, from frame `melCacheStart`.
    const std::vector<float>& melCache() const noexcept { return melCache_; }
    int64_t melCacheStart() const noexcept { return melCacheStart_; }

    static constexpr float preemph = 0.97f;

private:
    void computeMel(bool final);

    Nemotron3Config config_;
    std::unique_ptr<AudioMelSpectrogram> mel_;
    std::vector<float> audio_;
    int64_t audioStart_ = 0;
    int64_t samplesReceived_ = 0;
    std::vector<float> melCache_;
    int64_t melCacheStart_ = 0;
    int64_t melFramesComputed_ = 0;
    int64_t nextCoreMel_ = 0;
};

/// The mel frames of a whole recording, cut into model chunks.
struct Nemotron3FeatureLoader {
    int64_t lcMel, rcMel, coreMel, melFeatures, capacityMel;
    std::vector<float> featSeq;
    int64_t featLength;
    int64_t featSeqLength;
    int64_t startFeat = 0;

    Nemotron3FeatureLoader(const Nemotron3Config& config, std::vector<float> frames, int64_t frameCount);
    std::optional<Nemotron3StreamingFrontend::Chunk> next();
};

class Nemotron3Diarizer {
public:
    struct PipelineProfile {
        double melSeconds = 0, chunkSliceSeconds = 0, inferenceSeconds = 0, inputPrepSeconds = 0, predictSeconds = 0,
               readbackSeconds = 0, stateUpdateSeconds = 0, outputAppendSeconds = 0, totalSeconds = 0;
        int64_t chunkCount = 0, skippedChunks = 0;
    };

    Nemotron3Diarizer(Nemotron3Config config, Nemotron3Models models);

    const Nemotron3Config& config() const noexcept { return config_; }
    const Nemotron3StreamingState& state() const noexcept { return state_; }
    const Nemotron3StreamingFrontend& frontend() const noexcept { return frontend_; }
    int64_t streamedFrameCount() const noexcept { return streamedFrameCount_; }
    const PipelineProfile& lastProfile() const noexcept { return lastProfile_; }

    void reset();
    /// 16 kHz samples. After finishStream() they are ignored, with one warning, until reset().
    void appendAudio(std::span<const float> samples);
    std::vector<Nemotron3ChunkResult> processBufferedAudio();
    /// Runs what is left with the end of the audio as final; later calls return nothing.
    std::vector<Nemotron3ChunkResult> finishStream();
    /// A whole recording; `speechMask` holds one flag per 10 ms mel frame.
    std::pair<std::vector<float>, int64_t> processComplete(std::span<const float> samples,
                                                           std::optional<std::vector<bool>> speechMask = std::nullopt);
    Nemotron3ChunkResult step(std::span<const float> chunkFeatures, int64_t chunkMelLength, int64_t leftOffsetMel,
                              int64_t rightOffsetMel);

    static std::vector<Nemotron3Segment> segments(std::span<const float> probabilities, int64_t frameCount,
                                                  int64_t numSpeakers, float threshold, float frameSeconds,
                                                  float minDuration);

private:
    struct Timings {
        double inference = 0, inputPrep = 0, predict = 0, readback = 0, update = 0;
    };
    Nemotron3ChunkResult runChunk(std::span<const float> features, int64_t length, int64_t leftOffset,
                                  int64_t rightOffset, Timings* timings = nullptr);
    std::vector<Nemotron3ChunkResult> runChunks(bool final);

    Nemotron3Config config_;
    Nemotron3Models models_;
    Nemotron3StateUpdater updater_;
    Nemotron3StreamingState state_;
    AppLogger logger_{"Nemotron3Diarizer"};
    Nemotron3StreamingFrontend frontend_;
    bool streamFinished_ = false;
    bool warnedLateAudio_ = false;
    int64_t streamedFrameCount_ = 0;
    PipelineProfile lastProfile_;
};

}  // namespace teglo
