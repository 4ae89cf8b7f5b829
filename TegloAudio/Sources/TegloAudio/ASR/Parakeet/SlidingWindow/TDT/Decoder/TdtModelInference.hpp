#pragma once
// The pieces that make the decoder's network calls cheap and checked: a strided view of the
// encoder output, the joint network's reusable inputs, and the joint call into preallocated
// outputs with the prediction output reshaped for it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLPredictionOptions.hpp"

namespace teglo {

/// Reads frames of an encoder output laid out [1, features, frames] or [1, frames, features].
struct EncoderFrameView {
    int64_t hiddenSize = 0;
    int64_t count = 0;
    std::shared_ptr<MLMultiArray> array;
    int timeAxis = 2;
    int hiddenAxis = 1;
    int64_t timeStride = 0;
    int64_t hiddenStride = 0;
    int64_t timeBaseOffset = 0;
    const float* basePointer = nullptr;

    EncoderFrameView(std::shared_ptr<MLMultiArray> encoderOutput, int64_t validLength, int64_t expectedHiddenSize);

    /// Writes `hiddenSize` floats of frame `index` to `destination`, `destinationStride` apart.
    void copyFrame(int64_t index, float* destination, int64_t destinationStride) const;
};

/// Hands the joint network the same two input arrays on every call.
class ReusableJointInputProvider : public MLFeatureProvider {
public:
    ReusableJointInputProvider(std::shared_ptr<MLMultiArray> encoderStep, std::shared_ptr<MLMultiArray> decoderStep)
        : encoderStep(std::move(encoderStep)), decoderStep(std::move(decoderStep)) {}
    std::set<std::string> featureNames() const override { return {"encoder_step", "decoder_step"}; }
    std::optional<MLFeatureValue> featureValue(std::string_view name) const override;

    const std::shared_ptr<MLMultiArray> encoderStep;
    const std::shared_ptr<MLMultiArray> decoderStep;
};

struct TdtModelInference {
    struct JointDecision {
        int64_t tokenId = 0;
        float probability = 0;
        int64_t durationBin = 0;
        std::optional<std::vector<int64_t>> topKIds;
        std::optional<std::vector<float>> topKLogits;
    };

    /// Shared by every model call of one decoder; its backings are replaced before each call.
    std::shared_ptr<MLPredictionOptions> predictionOptions = std::make_shared<MLPredictionOptions>();

    JointDecision runJointPrepared(const EncoderFrameView& encoderFrames, int64_t timeIndex, const MLModel& model,
                                   float* encoderDestPtr, int64_t encoderDestStride,
                                   const ReusableJointInputProvider& inputProvider,
                                   const std::shared_ptr<MLMultiArray>& tokenIdBacking,
                                   const std::shared_ptr<MLMultiArray>& tokenProbBacking,
                                   const std::shared_ptr<MLMultiArray>& durationBacking, bool needsTopK,
                                   const std::stop_token& stop = {}) const;

    /// Copies the prediction network's 640-wide output into a [1, 640, 1] decoder step
    /// (a new aligned one when none is given) and returns it.
    static std::shared_ptr<MLMultiArray> normalizeDecoderProjection(const MLMultiArray& projection,
                                                                    std::shared_ptr<MLMultiArray> destination);

    static std::optional<std::vector<int64_t>> extractInt32Array(const MLFeatureProvider& output, const std::string& key);
    static std::optional<std::vector<float>> extractFloat32Array(const MLFeatureProvider& output, const std::string& key);
};

}  // namespace teglo
