#pragma once
// Greedy RNN-T decoding of the end-of-utterance model's encoder frames, chunk after chunk: the
// prediction network's state and the last token carry over from one call to the next, and
// decoding stops at the end-of-utterance token. Two models (the prediction network and a joint
// network that answers the chosen token) or one fused model that does both.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TegloAudio/ASR/Parakeet/Streaming/StreamingDecodeStats.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

class RnntDecoderError : public std::exception {
public:
    enum class Kind { missingOutput };
    static RnntDecoderError missingOutput(std::string name) { return RnntDecoderError(std::move(name)); }

    Kind kind() const { return Kind::missingOutput; }
    const std::string& featureName() const { return name_; }
    /// "RNNT decoder missing expected output: " + the feature name.
    const char* what() const noexcept override { return description_.c_str(); }

private:
    explicit RnntDecoderError(std::string name)
        : name_(std::move(name)), description_("RNNT decoder missing expected output: " + name_) {}
    std::string name_;
    std::string description_;
};

class RnntDecoder {
public:
    struct DecodeResult {
        std::vector<int64_t> tokenIds;     ///< blanks and the end-of-utterance token excluded
        std::vector<int64_t> tokenFrames;  ///< each token's frame within this call's encoder output
        bool eouDetected = false;
        bool operator==(const DecodeResult&) const = default;
    };

    static constexpr int32_t blankId = 1026;
    static constexpr int32_t eouId = 1024;
    static constexpr int64_t maxSymbolsPerStep = 2;
    static constexpr int64_t hiddenSize = 640;
    static constexpr int64_t layers = 1;

    RnntDecoder(std::shared_ptr<MLModel> decoderModel, std::shared_ptr<MLModel> jointModel,
                std::shared_ptr<MLModel> fusedModel = nullptr);

    /// Zero states and no token yet.
    void resetState();

    /// Decodes frames [skipFrames, min(T, validOutLen)) of a float32 [1, H, T] encoder output.
    /// `timeOffset` is accepted for callers and not used. Prediction errors pass through; a
    /// missing output is RnntDecoderError. States moved by tokens before a failure stay moved.
    DecodeResult decodeWithEOU(const MLMultiArray& encoderOutput, int64_t timeOffset = 0, int64_t skipFrames = 0,
                               std::optional<int64_t> validOutLen = std::nullopt);

    int32_t lastToken() const { return lastToken_; }
    const std::shared_ptr<MLMultiArray>& hState() const { return hState_; }
    const std::shared_ptr<MLMultiArray>& cState() const { return cState_; }
    bool usesFusedModel() const { return fusedModel_ != nullptr; }
    /// Model calls made since construction (a fused step is one, a two-model step two).
    int64_t modelCalls() const { return stats_.modelCalls; }
    /// Calls and forward time of its models since construction.
    const StreamingDecodeStats& stats() const { return stats_; }

private:
    struct Step {
        int32_t token = 0;
        std::shared_ptr<MLMultiArray> h;
        std::shared_ptr<MLMultiArray> c;
    };
    Step step(const std::shared_ptr<MLMultiArray>& frame);

    std::shared_ptr<MLModel> decoderModel_;
    std::shared_ptr<MLModel> jointModel_;
    std::shared_ptr<MLModel> fusedModel_;
    std::shared_ptr<MLMultiArray> hState_;
    std::shared_ptr<MLMultiArray> cState_;
    int32_t lastToken_ = blankId;
    StreamingDecodeStats stats_;
};

}  // namespace teglo
