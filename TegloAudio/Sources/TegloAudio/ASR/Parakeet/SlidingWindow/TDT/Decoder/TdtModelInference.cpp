#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtModelInference.hpp"

#include <cblas.h>

#include <climits>
#include <cstring>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"

namespace teglo {

namespace {

[[noreturn]] void fail(const std::string& message) { throw ASRError::processingFailed(message); }

bool fitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

std::string joined(const std::vector<int64_t>& shape, const char* separator) {
    std::string text;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i) text += separator;
        text += std::to_string(shape[i]);
    }
    return text;
}

}  // namespace

EncoderFrameView::EncoderFrameView(std::shared_ptr<MLMultiArray> encoderOutput, int64_t validLength,
                                   int64_t expectedHiddenSize)
    : array(std::move(encoderOutput)) {
    const auto& shape = array->shape();
    if (shape.size() != 3) fail("Invalid encoder output shape: " + describeShape(shape));
    if (shape[0] != 1) fail("Unsupported batch dimension: " + std::to_string(shape[0]));
    if (shape[1] == expectedHiddenSize) {
        hiddenAxis = 1;
        timeAxis = 2;
    } else if (shape[2] == expectedHiddenSize) {
        hiddenAxis = 2;
        timeAxis = 1;
    } else {
        fail("Encoder hidden size mismatch: " + describeShape(shape) + ", expected " + std::to_string(expectedHiddenSize));
    }
    timeStride = array->strides()[static_cast<size_t>(timeAxis)];
    hiddenStride = array->strides()[static_cast<size_t>(hiddenAxis)];
    count = std::min(shape[static_cast<size_t>(timeAxis)], validLength);
    if (count < 1) fail("Encoder output has no frames");
    if (array->dataType() != MLMultiArrayDataType::float32)
        fail("Unsupported encoder output type: " + std::string(name(array->dataType())));
    basePointer = static_cast<const float*>(array->dataPointer());
    // Our arrays keep their data pointer at element 0, so a negative time stride counts back
    // from the last frame.
    timeBaseOffset = timeStride >= 0 ? 0 : -timeStride * (shape[static_cast<size_t>(timeAxis)] - 1);
    hiddenSize = expectedHiddenSize;
}

void EncoderFrameView::copyFrame(int64_t index, float* destination, int64_t destinationStride) const {
    if (index < 0 || index >= count) fail("Encoder frame index out of range: " + std::to_string(index));
    int64_t offset = 0;
    if (__builtin_mul_overflow(index, timeStride, &offset) || __builtin_add_overflow(offset, timeBaseOffset, &offset)) {
        std::fprintf(stderr, "Fatal error: encoder frame offset overflows\n");
        std::abort();
    }
    const float* source = basePointer + offset;
    if (hiddenStride == 0) fail("Invalid hidden stride: 0");
    if (!fitsInt32(hiddenSize)) fail("Hidden size exceeds supported range");
    if (!fitsInt32(hiddenStride)) fail("Hidden stride exceeds supported range");
    if (!fitsInt32(destinationStride)) fail("Destination stride exceeds supported range");
    if (hiddenStride == 1 && destinationStride == 1) {
        if (source != destination) std::memmove(destination, source, static_cast<size_t>(hiddenSize) * sizeof(float));
        return;
    }
    cblas_scopy(static_cast<int>(hiddenSize), source, static_cast<int>(hiddenStride), destination,
                static_cast<int>(destinationStride));
}

std::optional<MLFeatureValue> ReusableJointInputProvider::featureValue(std::string_view name) const {
    if (name == "encoder_step") return MLFeatureValue(encoderStep);
    if (name == "decoder_step") return MLFeatureValue(decoderStep);
    return std::nullopt;
}

TdtModelInference::JointDecision TdtModelInference::runJointPrepared(
    const EncoderFrameView& encoderFrames, int64_t timeIndex, const MLModel& model, float* encoderDestPtr,
    int64_t encoderDestStride, const ReusableJointInputProvider& inputProvider,
    const std::shared_ptr<MLMultiArray>& tokenIdBacking, const std::shared_ptr<MLMultiArray>& tokenProbBacking,
    const std::shared_ptr<MLMultiArray>& durationBacking, bool needsTopK, const std::stop_token& stop) const {
    encoderFrames.copyFrame(timeIndex, encoderDestPtr, encoderDestStride);
    predictionOptions->outputBackings = {
        {"token_id", tokenIdBacking}, {"token_prob", tokenProbBacking}, {"duration", durationBacking}};
    auto output = model.prediction(inputProvider, *predictionOptions, stop);
    auto tokenId = output->multiArray("token_id");
    if (!tokenId) fail("Joint decision output missing token_id");
    auto tokenProb = output->multiArray("token_prob");
    if (!tokenProb) fail("Joint decision output missing token_prob");
    auto duration = output->multiArray("duration");
    if (!duration) fail("Joint decision output missing duration");
    if (tokenId->count() != 1 || tokenProb->count() != 1 || duration->count() != 1)
        fail("Joint decision returned unexpected tensor shapes");
    JointDecision decision;
    decision.tokenId = *static_cast<const int32_t*>(tokenId->dataPointer());
    decision.probability = *static_cast<const float*>(tokenProb->dataPointer());
    decision.durationBin = *static_cast<const int32_t*>(duration->dataPointer());
    if (!needsTopK) return decision;
    auto ids = extractInt32Array(*output, "top_k_ids");
    auto logits = extractFloat32Array(*output, "top_k_logits");
    if (ids.has_value() != logits.has_value())
        fail("Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
    if (ids && ids->size() != logits->size())
        fail("Joint decision top-K length mismatch: " + std::to_string(ids->size()) + " vs " +
             std::to_string(logits->size()));
    decision.topKIds = std::move(ids);
    decision.topKLogits = std::move(logits);
    return decision;
}

std::shared_ptr<MLMultiArray> TdtModelInference::normalizeDecoderProjection(const MLMultiArray& projection,
                                                                            std::shared_ptr<MLMultiArray> destination) {
    constexpr int64_t width = 640;
    const auto& shape = projection.shape();
    if (shape.size() != 3) fail("Invalid decoder projection rank: " + describeShape(shape));
    if (shape[0] != 1) fail("Unsupported decoder batch dimension: " + std::to_string(shape[0]));
    if (projection.dataType() != MLMultiArrayDataType::float32)
        fail("Unsupported decoder projection type: " + std::string(name(projection.dataType())));
    size_t featureAxis = 0;
    size_t timeAxis = 0;
    if (shape[2] == width) {
        featureAxis = 2;
        timeAxis = 1;
    } else if (shape[1] == width) {
        featureAxis = 1;
        timeAxis = 2;
    } else {
        fail("Decoder projection hidden size mismatch: " + describeShape(shape));
    }
    if (shape[timeAxis] != 1) fail("Decoder projection time axis must be 1: " + describeShape(shape));
    if (destination) {
        if (destination->dataType() != MLMultiArrayDataType::float32 ||
            destination->shape() != std::vector<int64_t>{1, width, 1})
            fail("Prepared decoder step shape mismatch: " + joined(destination->shape(), "x"));
    } else {
        destination = ANEMemoryUtils::createAlignedArray({1, width, 1}, MLMultiArrayDataType::float32, true);
    }
    const int64_t destinationStride = destination->strides()[1];
    if (!fitsInt32(destinationStride)) fail("Decoder destination stride exceeds supported range");
    const int64_t sourceStride = projection.strides()[featureAxis];
    if (!fitsInt32(sourceStride)) fail("Decoder projection stride exceeds supported range");
    cblas_scopy(static_cast<int>(width), static_cast<const float*>(projection.dataPointer()),
                static_cast<int>(sourceStride), static_cast<float*>(destination->dataPointer()),
                static_cast<int>(destinationStride));
    return destination;
}

std::optional<std::vector<int64_t>> TdtModelInference::extractInt32Array(const MLFeatureProvider& output,
                                                                         const std::string& key) {
    auto array = output.multiArray(key);
    if (!array) return std::nullopt;
    if (array->dataType() != MLMultiArrayDataType::int32)
        fail("Expected Int32 for " + key + ", got " + std::to_string(rawValue(array->dataType())));
    const auto* data = static_cast<const int32_t*>(array->dataPointer());
    return std::vector<int64_t>(data, data + array->count());
}

std::optional<std::vector<float>> TdtModelInference::extractFloat32Array(const MLFeatureProvider& output,
                                                                         const std::string& key) {
    auto array = output.multiArray(key);
    if (!array) return std::nullopt;
    if (array->dataType() != MLMultiArrayDataType::float32)
        fail("Expected Float32 for " + key + ", got " + std::to_string(rawValue(array->dataType())));
    const auto* data = static_cast<const float*>(array->dataPointer());
    return std::vector<float>(data, data + array->count());
}

}  // namespace teglo
