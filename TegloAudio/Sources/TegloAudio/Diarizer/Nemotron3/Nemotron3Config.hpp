#pragma once
// The Nemotron3 diarizer's plain values: its configuration with the fixed model constants,
// derived sizes and named presets, the memory carried from chunk to chunk, one chunk's
// result, a timed segment, and the family's error. Sizes count 80 ms encoder frames (eight
// 10 ms mel frames) unless said otherwise; predictions are frame-major rows of eight slots.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace teglo {

class Nemotron3Error : public std::exception {
public:
    enum class Kind { modelLoadFailed, inferenceFailed, invalidState };

    Nemotron3Error(Kind kind, std::string payload);
    static Nemotron3Error modelLoadFailed(std::string payload) { return {Kind::modelLoadFailed, std::move(payload)}; }
    static Nemotron3Error inferenceFailed(std::string payload) { return {Kind::inferenceFailed, std::move(payload)}; }
    static Nemotron3Error invalidState(std::string payload) { return {Kind::invalidState, std::move(payload)}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& payload() const noexcept { return payload_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    std::string payload_;
    std::string description_;
};

struct Nemotron3Config {
    static constexpr int64_t numSpeakers = 8;
    static constexpr int64_t preEncoderDims = 512;
    static constexpr int64_t subsamplingFactor = 8;
    static constexpr int64_t melFeatures = 128;
    static constexpr int64_t sampleRate = 16000;
    static constexpr int64_t upsampleFactor = 8;
    int64_t chunkLen;
    int64_t chunkLeftContext;
    int64_t chunkRightContext;
    int64_t fifoLen;
    int64_t spkcacheLen;
    int64_t spkcacheUpdatePeriod;
    /// Stored only; the processing does not read it.
    float silenceThreshold = 0.2f;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int64_t spkcacheSilFramesPerSpk = 1;
    static constexpr int64_t maxIndex = 99999;
    /// Stored only; the processing does not read it.
    bool debugMode = false;
    std::string modelFileName;
    bool splitGraph;

    /// Throws Nemotron3Error (invalidState) for a chunk of no frames or a negative size: a
    /// stream over such a configuration would never advance.
    Nemotron3Config(int64_t chunkLen, int64_t chunkLeftContext, int64_t chunkRightContext, int64_t fifoLen,
                    int64_t spkcacheLen, int64_t spkcacheUpdatePeriod, std::string modelFileName, bool splitGraph);
    bool operator==(const Nemotron3Config&) const = default;

    int64_t chunkEncFrames() const noexcept { return chunkLen + chunkLeftContext + chunkRightContext; }
    int64_t chunkMelFrames() const noexcept { return chunkEncFrames() * subsamplingFactor; }
    /// Rows of one model call: cache, FIFO, chunk.
    int64_t packedFrames() const noexcept { return fifoLen + spkcacheLen + chunkEncFrames(); }
    std::string hubSubdirectory() const { return splitGraph ? "split" : "monolith"; }
    static constexpr float outputFrameSeconds = 0.01f;
    double chunkSeconds() const noexcept { return static_cast<double>(chunkLen * subsamplingFactor) * 0.01; }
    double latencySeconds() const noexcept {
        return static_cast<double>((chunkLen + chunkRightContext) * subsamplingFactor) * 0.01;
    }

    static Nemotron3Config offline();
    static Nemotron3Config low();
    static Nemotron3Config veryLow();
    static Nemotron3Config ultraLow();
    static Nemotron3Config fast();
    static Nemotron3Config efficient();
    static Nemotron3Config fast24();
    static Nemotron3Config fast32();
    static Nemotron3Config fast128();
    /// A preset by its exact name ("verylow", "ultra", "fast32-split", ...); a "-int8" suffix
    /// selects the preset's int8 model file.
    static std::optional<Nemotron3Config> preset(std::string_view name);
};

struct Nemotron3StreamingState {
    /// spkcacheLen × preEncoderDims; rows from spkcacheLength on are zero.
    std::vector<float> spkcache;
    int64_t spkcacheLength = 0;
    /// spkcacheLen × numSpeakers.
    std::vector<float> spkcachePreds;
    bool spkcacheCompressed = false;
    /// fifoLen × preEncoderDims, oldest first.
    std::vector<float> fifo;
    int64_t fifoLength = 0;
    /// fifoLen × numSpeakers.
    std::vector<float> fifoPreds;

    /// Every array at its full size, zero.
    explicit Nemotron3StreamingState(const Nemotron3Config& config);
    bool operator==(const Nemotron3StreamingState&) const = default;
};

struct Nemotron3ChunkResult {
    /// frameCount × numSpeakers probabilities of 10 ms frames.
    std::vector<float> probabilities;
    int64_t frameCount = 0;
    int64_t numSpeakers = Nemotron3Config::numSpeakers;
    bool operator==(const Nemotron3ChunkResult&) const = default;
};

struct Nemotron3Segment {
    int64_t speakerIndex = 0;
    float startSeconds = 0;
    /// The time of the first inactive frame after the run.
    float endSeconds = 0;
    bool operator==(const Nemotron3Segment&) const = default;
};

}  // namespace teglo
