#pragma once
// What the Sortformer pieces hand each other: the streaming memory carried from chunk to chunk
// (speaker cache, FIFO of recent embeddings, silence profile), the result of one state update,
// the whole-recording feature chunker and the error every piece raises.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TegloAudio/Diarizer/SortformerConfig.hpp"

namespace teglo {

struct SortformerStreamingState {
    /// spkcacheLength × preEncoderDims embedding values.
    std::vector<float> spkcache;
    int64_t spkcacheLength = 0;
    /// Predictions of the cached frames; none until the cache first overflows.
    std::optional<std::vector<float>> spkcachePreds;
    std::vector<float> fifo;
    int64_t fifoLength = 0;
    std::optional<std::vector<float>> fifoPreds;
    /// Running mean of the embeddings of silent frames.
    std::vector<float> meanSilenceEmbedding;
    int64_t silenceFrameCount = 0;

    SortformerStreamingState() = default;
    /// Empty cache and FIFO with room for the most either holds between two updates.
    explicit SortformerStreamingState(const SortformerConfig& config);
    /// Releases the memory; a cleaned state is replaced before the next update.
    void cleanup();
};

struct StreamingUpdateResult {
    /// Predictions of the chunk's core frames: final.
    std::vector<float> confirmed;
    /// Predictions of its right-context frames, which later chunks replace.
    std::vector<float> tentative;
    int64_t numSpeakers = 4;

    int64_t confirmedFrameCount() const { return static_cast<int64_t>(confirmed.size()) / numSpeakers; }
    int64_t tentativeFrameCount() const { return static_cast<int64_t>(tentative.size()) / numSpeakers; }
};

/// Cuts the log-mel features of a whole 16 kHz recording into model windows: left context (none
/// for the first), core and full right context, in mel frames.
class SortformerFeatureLoader {
public:
    struct Window {
        std::vector<float> chunkFeatures;
        int64_t chunkLength = 0;
        int64_t leftOffset = 0;
        int64_t rightOffset = 0;
    };

    SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio);

    int64_t numChunks() const noexcept { return numChunks_; }
    /// The next window, none when no window with its whole right context is left.
    std::optional<Window> next();

private:
    int64_t numChunks_ = 0;
    int64_t lc_ = 0;
    int64_t rc_ = 0;
    int64_t chunkLen_ = 0;
    int64_t melFeatures_ = 0;
    std::vector<float> featSeq_;
    int64_t featLength_ = 0;
    int64_t featSeqLength_ = 0;
    int64_t startFeat_ = 0;
    int64_t endFeat_ = 0;
};

class SortformerError : public std::exception {
public:
    enum class Kind {
        modelLoadFailed,
        preprocessorFailed,
        inferenceFailed,
        invalidState,
        configurationError,
        insufficientChunkLength,
        insufficientPredsLength,
        notInitialized,
        invalidAudioData,
    };

    explicit SortformerError(Kind kind, std::string payload = {});
    static SortformerError modelLoadFailed(std::string text) { return SortformerError(Kind::modelLoadFailed, std::move(text)); }
    static SortformerError inferenceFailed(std::string text) { return SortformerError(Kind::inferenceFailed, std::move(text)); }
    static SortformerError insufficientChunkLength(std::string text) {
        return SortformerError(Kind::insufficientChunkLength, std::move(text));
    }
    static SortformerError insufficientPredsLength(std::string text) {
        return SortformerError(Kind::insufficientPredsLength, std::move(text));
    }
    static SortformerError notInitialized() { return SortformerError(Kind::notInitialized); }

    Kind kind() const noexcept { return kind_; }
    const std::string& payload() const noexcept { return payload_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    std::string payload_;
    std::string description_;
};

class AudioMelSpectrogram;
class MLMultiArray;
/// `value` written with a printf format ("%.2f") for the Sortformer log lines.
std::string formatSeconds(const char* format, double value);
/// The log-mel front end of every Sortformer path: 16 kHz, FFT 512, hop 160, a 400-sample
/// symmetric Hann window, 128 bands, pre-emphasis 0.97, ln(power + 2^-24), no frame rounding.
std::unique_ptr<AudioMelSpectrogram> makeSortformerMelSpectrogram(const SortformerConfig& config);
std::unique_ptr<AudioMelSpectrogram> makeSortformerMelSpectrogram(int64_t sampleRate, int64_t melFeatures,
                                                                  int64_t melStride, int64_t melWindow);
/// Every scalar of a model output in linear order, widened to float.
std::vector<float> sortformerScalars(const MLMultiArray& array);

}  // namespace teglo
