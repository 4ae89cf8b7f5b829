#pragma once
// The voice-activity detector's value types: its configuration, the recurrent state the caller
// carries from block to block, one block's result, the streaming events and speech segments,
// and its error.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"

namespace teglo {

struct VadConfig {
    /// A block is voice when its probability is at or above this value.
    float defaultThreshold = 0.85f;
    /// Carried in the configuration; nothing consults it.
    bool debugMode = false;
    MLComputeUnits computeUnits = MLComputeUnits::cpuAndNeuralEngine;

    static VadConfig default_() { return {}; }
    bool operator==(const VadConfig&) const = default;
};

struct VadState {
    /// Samples of the previous block that precede each block in the model input.
    static constexpr int64_t contextLength = 64;
    static constexpr int64_t stateLength = 128;

    std::vector<float> hiddenState;
    std::vector<float> cellState;
    /// The last 64 samples of the previous block, after it was brought to 4096 samples.
    std::vector<float> context;

    /// 128 zeros, 128 zeros and 64 zeros.
    static VadState initial();
    bool operator==(const VadState&) const = default;
};

struct VadResult {
    float probability = 0;
    bool isVoiceActive = false;
    /// Seconds from just after the model check to just after the model returned.
    double processingTime = 0;
    VadState outputState;
};

class VadError : public std::exception {
public:
    enum class Kind { modelProcessingFailed, notInitialized, modelLoadingFailed };

    static VadError modelProcessingFailed(std::string message) { return VadError(Kind::modelProcessingFailed, std::move(message)); }
    static VadError notInitialized() { return VadError(Kind::notInitialized, {}); }
    static VadError modelLoadingFailed() { return VadError(Kind::modelLoadingFailed, {}); }

    Kind kind() const noexcept { return kind_; }
    /// The payload of modelProcessingFailed.
    const std::string& message() const noexcept { return message_; }
    const std::string& errorDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    VadError(Kind kind, std::string message);
    Kind kind_;
    std::string message_;
    std::string description_;
};

/// How block probabilities become speech regions, for streaming events and whole-file
/// segmentation. Durations are in seconds; the constructor refuses values outside their
/// ranges, and durations that give no finite 64-bit sample count, with std::invalid_argument.
class VadSegmentationConfig {
public:
    VadSegmentationConfig() = default;
    VadSegmentationConfig(double minSpeechDuration, double minSilenceDuration, double maxSpeechDuration, double speechPadding,
                          float silenceThresholdForSplit, std::optional<float> negativeThreshold, float negativeThresholdOffset,
                          double minSilenceAtMaxSpeech, bool useMaxPossibleSilenceAtMaxSpeech);

    static VadSegmentationConfig default_() { return {}; }

    double minSpeechDuration() const { return minSpeechDuration_; }
    double minSilenceDuration() const { return minSilenceDuration_; }
    /// Positive infinity means no limit.
    double maxSpeechDuration() const { return maxSpeechDuration_; }
    double speechPadding() const { return speechPadding_; }
    float silenceThresholdForSplit() const { return silenceThresholdForSplit_; }
    std::optional<float> negativeThreshold() const { return negativeThreshold_; }
    float negativeThresholdOffset() const { return negativeThresholdOffset_; }
    double minSilenceAtMaxSpeech() const { return minSilenceAtMaxSpeech_; }
    bool useMaxPossibleSilenceAtMaxSpeech() const { return useMaxPossibleSilenceAtMaxSpeech_; }

    /// The explicit silence threshold, else base − offset raised to 0.01 when that is 0.01 or less.
    float effectiveNegativeThreshold(float baseThreshold) const;
    /// The speech threshold: the base threshold, or negative threshold + offset (at most 1).
    float speechThreshold(float baseThreshold) const;

    /// Sample counts at 16 kHz, truncated toward zero.
    int64_t minSpeechSamples() const;
    int64_t minSilenceSamples() const;
    int64_t paddingSamples() const;
    int64_t minSilenceAtMaxSpeechSamples() const;
    /// max(0, maxSpeechDuration × 16000 − 4096 − 2 × padding); none when unlimited.
    std::optional<int64_t> maxSpeechSamples() const;

    bool operator==(const VadSegmentationConfig&) const = default;

private:
    double minSpeechDuration_ = 0.15;
    double minSilenceDuration_ = 0.75;
    double maxSpeechDuration_ = 14.0;
    double speechPadding_ = 0.1;
    float silenceThresholdForSplit_ = 0.3f;
    std::optional<float> negativeThreshold_;
    float negativeThresholdOffset_ = 0.15f;
    double minSilenceAtMaxSpeech_ = 0.098;
    bool useMaxPossibleSilenceAtMaxSpeech_ = true;
};

struct VadStreamState {
    VadState modelState = VadState::initial();
    /// A speech region is open.
    bool triggered = false;
    /// Where the pending silence began; none when no silence is pending.
    std::optional<int64_t> tempEndSample;
    int64_t processedSamples = 0;

    static VadStreamState initial() { return {}; }
    bool operator==(const VadStreamState&) const = default;
};

struct VadStreamEvent {
    enum class Kind { speechStart, speechEnd };
    Kind kind = Kind::speechStart;
    /// Stream position in samples.
    int64_t sampleIndex = 0;
    /// Seconds, present only when asked for.
    std::optional<double> time;

    bool isStart() const { return kind == Kind::speechStart; }
    bool isEnd() const { return kind == Kind::speechEnd; }
    bool operator==(const VadStreamEvent&) const = default;
};

struct VadStreamResult {
    VadStreamState state;
    std::optional<VadStreamEvent> event;
    float probability = 0;
};

struct VadSegment {
    double startTime = 0;
    double endTime = 0;

    double duration() const { return endTime - startTime; }
    int64_t startSample(int sampleRate) const { return static_cast<int64_t>(startTime * sampleRate); }
    int64_t endSample(int sampleRate) const { return static_cast<int64_t>(endTime * sampleRate); }
    int64_t sampleCount(int sampleRate) const { return endSample(sampleRate) - startSample(sampleRate); }
    bool operator==(const VadSegment&) const = default;
};

namespace VadSegmentation {
/// Speech regions as (start, end) sample pairs from per-block (4096-sample) probabilities of
/// audio `audioLengthSamples` long, with `threshold` as the speech threshold.
std::vector<std::pair<int64_t, int64_t>> detectSpeechSampleRanges(const std::vector<float>& probabilities, int64_t audioLengthSamples,
                                                                  float threshold, const VadSegmentationConfig& config);
}  // namespace VadSegmentation

}  // namespace teglo
