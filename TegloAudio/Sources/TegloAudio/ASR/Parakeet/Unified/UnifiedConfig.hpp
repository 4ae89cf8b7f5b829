#pragma once
// What both Parakeet Unified recognisers share: the window layout of the encoder (left context,
// decoded chunk and look-ahead, in 80 ms encoder frames), the mel front end of one window with
// its per-bin normalisation over the real frames, and the input providers of the encoder, the
// prediction network and the joint decision model.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "TegloAudio/ASR/RecognizerPrecisions.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

/// The encoder's window layout and the model's constants. Construction checks that the derived
/// values can be computed (no overflow, a sample rate above 0) and throws std::invalid_argument
/// otherwise.
struct UnifiedConfig {
    int64_t leftFrames = 70;
    int64_t chunkFrames = 13;
    int64_t rightFrames = 13;
    int64_t sampleRate = 16000;
    int64_t frameSamples = 1280;
    int64_t melFeatures = 128;
    int64_t decoderLayers = 2;
    int64_t decoderHidden = 640;
    int64_t blankIdx = 1024;
    int64_t maxSymbolsPerFrame = 10;

    UnifiedConfig(int64_t leftFrames = 70, int64_t chunkFrames = 13, int64_t rightFrames = 13, int64_t sampleRate = 16000,
                  int64_t frameSamples = 1280, int64_t melFeatures = 128, int64_t decoderLayers = 2, int64_t decoderHidden = 640,
                  int64_t blankIdx = 1024, int64_t maxSymbolsPerFrame = 10);

    /// "70_13_13": left, chunk and right frames.
    std::string contextSuffix() const;
    int64_t windowSamples() const { return (leftFrames + chunkFrames + rightFrames) * frameSamples; }
    int64_t chunkSamples() const { return chunkFrames * frameSamples; }
    int64_t rightSamples() const { return rightFrames * frameSamples; }
    /// Chunk and look-ahead in ms (the left context does not count), truncated.
    int64_t latencyMs() const { return (chunkFrames + rightFrames) * frameSamples * 1000 / sampleRate; }

    bool operator==(const UnifiedConfig&) const = default;
};

/// One window of samples as the encoder's input: "mel" [1, nMels, totalFrames] float32, every
/// bin normalised over the window's real frames (padding frames 0), and "mel_length" [1] int32.
struct UnifiedMelExtractor {
    std::shared_ptr<AudioMelSpectrogram> mel;
    int64_t nMels = 128;
    int64_t hopLength = 160;
    int64_t windowSamples = 0;
    int64_t totalFrames = 0;

    /// Throws std::invalid_argument for a missing spectrogram, a hop length or mel count below 1
    /// or a window of fewer frames than one.
    UnifiedMelExtractor(std::shared_ptr<AudioMelSpectrogram> mel, int64_t nMels, int64_t hopLength, int64_t windowSamples,
                        int64_t totalFrames);

    /// The front end both recognisers build at load: the model's 128-bin log-mel spectrogram and
    /// windowSamples / 160 + 1 frames per window.
    static UnifiedMelExtractor forWindow(const UnifiedConfig& config, int64_t windowSamples);

    /// `window` holds the window's samples (zero padding after the first `validCount`).
    std::pair<std::shared_ptr<MLMultiArray>, std::shared_ptr<MLMultiArray>> features(std::span<const float> window,
                                                                                     int64_t validCount) const;
};

/// The encoder's inputs: a 3-character name gets the mel, any other the length.
class UnifiedEncoderFeatureProvider final : public MLFeatureProvider {
public:
    UnifiedEncoderFeatureProvider(std::shared_ptr<MLMultiArray> mel, std::shared_ptr<MLMultiArray> melLength)
        : mel_(std::move(mel)), melLength_(std::move(melLength)) {}
    std::set<std::string> featureNames() const override { return {"mel", "mel_length"}; }
    std::optional<MLFeatureValue> featureValue(std::string_view name) const override;

private:
    std::shared_ptr<MLMultiArray> mel_, melLength_;
};

/// The prediction network's inputs: 7 characters get the targets, 4 the hidden state when the
/// name starts with "h" and the cell state otherwise, any other the target length.
class UnifiedDecoderFeatureProvider final : public MLFeatureProvider {
public:
    UnifiedDecoderFeatureProvider(std::shared_ptr<MLMultiArray> hIn, std::shared_ptr<MLMultiArray> cIn, std::shared_ptr<MLMultiArray> targets,
                                  std::shared_ptr<MLMultiArray> targetLength)
        : hIn_(std::move(hIn)), cIn_(std::move(cIn)), targets_(std::move(targets)), targetLength_(std::move(targetLength)) {}
    std::set<std::string> featureNames() const override { return {"targets", "target_length", "h_in", "c_in"}; }
    std::optional<MLFeatureValue> featureValue(std::string_view name) const override;

private:
    std::shared_ptr<MLMultiArray> hIn_, cIn_, targets_, targetLength_;
};

/// The joint decision's inputs: a name starting with "e" gets the encoder frame, any other the
/// prediction network's output.
class UnifiedJointDecisionFeatureProvider final : public MLFeatureProvider {
public:
    UnifiedJointDecisionFeatureProvider(std::shared_ptr<MLMultiArray> encoderStep, std::shared_ptr<MLMultiArray> decoderStep)
        : encoderStep_(std::move(encoderStep)), decoderStep_(std::move(decoderStep)) {}
    std::set<std::string> featureNames() const override { return {"encoder_step", "decoder_step"}; }
    std::optional<MLFeatureValue> featureValue(std::string_view name) const override;

private:
    std::shared_ptr<MLMultiArray> encoderStep_, decoderStep_;
};

/// The loading rules both recognisers share.
namespace UnifiedModelLoading {

/// The int8 encoder stays off the GPU when every compute unit is asked for; otherwise the
/// configuration holds as given.
MLModelConfiguration encoderConfiguration(UnifiedEncoderPrecision precision, const MLModelConfiguration& requested);
MLModelConfiguration cpuOnly();
/// Loads `bundle` with the encoder configuration; a failing int8 encoder is logged first.
std::shared_ptr<MLModel> loadEncoder(const std::filesystem::path& bundle, UnifiedEncoderPrecision precision,
                                     const MLModelConfiguration& requested, const AppLogger& logger);
/// Spaces and tabs off both ends; line breaks stay.
std::string trimmed(const std::string& text);

}  // namespace UnifiedModelLoading

}  // namespace teglo
