#include "TegloAudio/ASR/Parakeet/Unified/UnifiedRnntDecoder.hpp"

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"

namespace teglo {

namespace {

std::shared_ptr<MLMultiArray> unifiedInt32(int32_t value, std::vector<int64_t> shape) {
    auto array = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::int32);
    static_cast<int32_t*>(array->dataPointer())[0] = value;
    return array;
}

}  // namespace

UnifiedRnntDecoder::UnifiedRnntDecoder(std::shared_ptr<MLModel> decoderModel, std::shared_ptr<MLModel> jointDecisionModel,
                                       UnifiedConfig config)
    : decoderModel_(std::move(decoderModel)),
      jointDecisionModel_(std::move(jointDecisionModel)),
      config_(config),
      hState_(zeroState(config_)),
      cState_(zeroState(config_)),
      lastToken_(static_cast<int32_t>(config_.blankIdx)) {}

std::shared_ptr<MLMultiArray> UnifiedRnntDecoder::zeroState(const UnifiedConfig& config) {
    auto array = MLMultiArray::make({config.decoderLayers, 1, config.decoderHidden}, MLMultiArrayDataType::float32);
    resetData(*array, 0);
    return array;
}

void UnifiedRnntDecoder::reset() {
    hState_ = zeroState(config_);
    cState_ = zeroState(config_);
    lastToken_ = static_cast<int32_t>(config_.blankIdx);
}

std::shared_ptr<MLFeatureProvider> UnifiedRnntDecoder::predict(const MLModel& model, const MLFeatureProvider& input) {
    return stats_ ? stats_->predict(model, input) : model.prediction(input);
}

UnifiedRnntDecoder::DecoderStep UnifiedRnntDecoder::runDecoder(int32_t token, const std::shared_ptr<MLMultiArray>& h,
                                                               const std::shared_ptr<MLMultiArray>& c) {
    const auto output = predict(*decoderModel_, UnifiedDecoderFeatureProvider(h, c, unifiedInt32(token, {1, 1}), unifiedInt32(1, {1})));
    DecoderStep step{output->multiArray("decoder"), output->multiArray("h_out"), output->multiArray("c_out")};
    if (!step.output || !step.h || !step.c) throw ASRError::processingFailed("Unified decoder failed");
    return step;
}

std::shared_ptr<MLMultiArray> UnifiedRnntDecoder::extractEncoderStep(const MLMultiArray& encoded, int64_t timeIndex) {
    const int64_t width = encoded.shape()[1];
    auto out = MLMultiArray::make({1, width, 1}, MLMultiArrayDataType::float32);
    auto* destination = static_cast<float*>(out->dataPointer());
    const auto* source = static_cast<const float*>(encoded.dataPointer());
    const int64_t featureStride = encoded.strides()[1], timeStride = encoded.strides()[2];
    for (int64_t i = 0; i < width; ++i) destination[i] = source[timeIndex * timeStride + i * featureStride];
    return out;
}

std::vector<UnifiedRnntDecoder::Emission> UnifiedRnntDecoder::decode(const MLMultiArray& encoded, FrameRange frameRange,
                                                                     int64_t globalFrameOffset) {
    if (encoded.shape().size() != 3 || encoded.dataType() != MLMultiArrayDataType::float32)
        throw ASRError::processingFailed("Unified encoder output is not a [1, H, T] float32 array");
    const int64_t frames = encoded.shape()[2];
    if (frameRange.lowerBound < 0 || frameRange.lowerBound > frameRange.upperBound || frameRange.upperBound > frames)
        throw ASRError::processingFailed("Unified decoder frame range " + std::to_string(frameRange.lowerBound) + " ..< " +
                                         std::to_string(frameRange.upperBound) + " lies outside the " + std::to_string(frames) +
                                         " encoder frames");

    int32_t token = lastToken_;
    std::shared_ptr<MLMultiArray> h = hState_, c = cState_;
    DecoderStep current = runDecoder(token, h, c);
    std::vector<Emission> emissions;
    for (int64_t t = frameRange.lowerBound; t < frameRange.upperBound; ++t) {
        const auto step = extractEncoderStep(encoded, t);
        for (int64_t symbol = 0; symbol < config_.maxSymbolsPerFrame; ++symbol) {
            const auto decision = predict(*jointDecisionModel_, UnifiedJointDecisionFeatureProvider(step, current.output));
            const auto tokenId = decision->multiArray("token_id");
            if (!tokenId) throw ASRError::processingFailed("Unified joint decision missing token_id");
            const auto emitted = static_cast<int32_t>((*tokenId)[0]);
            if (emitted == config_.blankIdx) break;
            const auto tokenProb = decision->multiArray("token_prob");
            emissions.push_back({emitted, globalFrameOffset + t, tokenProb ? static_cast<float>((*tokenProb)[0]) : 0.0f});
            h = current.h;
            c = current.c;
            current = runDecoder(emitted, h, c);
            token = emitted;
        }
    }
    lastToken_ = token;
    hState_ = std::move(h);
    cState_ = std::move(c);
    return emissions;
}

}  // namespace teglo
